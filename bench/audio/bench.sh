#!/usr/bin/env bash
# Audio library benchmarks on an optimised build (BUILD_DIR, e.g. build/):
#  1. decode speed of 10-minute MP3, Ogg Vorbis and FLAC files through the library (orvel-render,
#     no effects, no output file) beside `ffmpeg -i FILE -f null -` in the same run;
#  2. the same MP3 through the full chain (18-band EQ, preamp, compressor, echo, reverb,
#     voice-removal hook) on one core;
#  3. CPU share of real-time playback of the MP3 on the "No sound" device.
# Figures are medians of three runs; they are printed, never judged.
set -euo pipefail
build=$(cd "${1:?usage: bench.sh BUILD_DIR}" && pwd)
render="$build/dist/tools/orvel-render"
playcpu="$build/bench/audio/orvel-audio-playcpu"
work="$build/bench-audio"
mkdir -p "$work"

# Ten minutes of music-like sound: pink noise under a slow chord, made once and kept.
src="$work/source.wav"
if [ ! -s "$src" ]; then
    ffmpeg -nostdin -v error -y -f lavfi -i "anoisesrc=color=pink:amplitude=0.2:duration=600:sample_rate=44100" \
        -f lavfi -i "sine=frequency=220:duration=600,volume=0.3" -f lavfi -i "sine=frequency=330:duration=600,volume=0.3" \
        -filter_complex "[0][1][2]amix=inputs=3,pan=stereo|c0=c0|c1=c0" -ac 2 "$src"
fi
declare -A codec=([mp3]="-c:a libmp3lame -b:a 192k" [ogg]="-c:a libvorbis -q:a 5" [flac]="-c:a flac")
for ext in mp3 ogg flac; do
    [ -s "$work/ten.$ext" ] || ffmpeg -nostdin -v error -y -i "$src" ${codec[$ext]} "$work/ten.$ext"
done

now() { date +%s.%N; }
# median of three timings of a command
median3() {
    local t=()
    for _ in 1 2 3; do
        local a b
        a=$(now)
        "$@" >/dev/null 2>&1
        b=$(now)
        t+=("$(awk -v a="$a" -v b="$b" 'BEGIN { print b - a }')")
    done
    printf '%s\n' "${t[@]}" | sort -g | sed -n 2p
}

echo "decode speed, 600 s of audio (median of 3; x realtime, higher is faster)"
printf '%-6s %12s %12s %10s\n' format ffmpeg library library/ffmpeg
for ext in mp3 ogg flac; do
    f="$work/ten.$ext"
    tf=$(median3 ffmpeg -nostdin -v error -i "$f" -f null -)
    tl=$(median3 taskset -c 0 "$render" "$f" -)
    awk -v e="$ext" -v f="$tf" -v l="$tl" 'BEGIN { printf "%-6s %11.1fx %11.1fx %10.2f\n", e, 600 / f, 600 / l, f / l }'
done

echo
echo "full chain on one core (18-band EQ, preamp, echo, reverb, voice removal), MP3:"
eq="3,-3,4,-4,5,-5,6,-6,2,-2,3,-3,4,-4,5,-5,6,-6"
tc=$(median3 taskset -c 0 "$render" --eq "$eq" --preamp -6 --echo 15 --reverb 10 --voice "$work/ten.mp3" -)
awk -v c="$tc" 'BEGIN { printf "  %.1fx realtime\n", 600 / c }'

echo
echo "real-time playback of the MP3 on the \"No sound\" device (30 s):"
"$playcpu" "$work/ten.mp3" 30
