#!/usr/bin/env bash
# The whole sound chain on one core beside ffmpeg with an equivalent filter chain, interleaved in
# one run (BUILD_DIR, e.g. build/):
#   orvel-render: 18 peaking bands, preamp, echo, reverb, voice removal and a LADSPA plug-in
#                 (cmt's amp_stereo), 16-bit hooks as in the player;
#   ffmpeg -af:   equalizer x18 (same centres, 0.341 octave, same gains), volume, aecho (echo),
#                 a six-tap aecho as the reverb's comb bank, pan (voice removal), the same
#                 LADSPA plug-in.
# Input: 120 s of music-like stereo sound in a WAV file, so decoding costs next to nothing and
# the chains are what is measured. Each side runs ROUNDS times, A B A B ..., pinned to CPU 0;
# the figures are CPU seconds (user + system) of the whole process, which load on the other core
# disturbs less than wall time, and x real time = 120 s / CPU seconds. Medians are printed with
# the load average at the start and the end; nothing is judged.
set -euo pipefail
build=$(cd "${1:?usage: bench.sh BUILD_DIR}" && pwd)
rounds=${ROUNDS:-7}
render="$build/dist/tools/orvel-render"
work="$build/bench-sound"
mkdir -p "$work"
seconds=120

src="$work/source.wav"
if [ ! -s "$src" ]; then
    ffmpeg -nostdin -v error -y -f lavfi -i "anoisesrc=color=pink:amplitude=0.2:duration=$seconds:sample_rate=44100" \
        -f lavfi -i "sine=frequency=220:duration=$seconds,volume=0.3" \
        -f lavfi -i "sine=frequency=1330:duration=$seconds,volume=0.2" \
        -filter_complex "[0][1]amix=inputs=2[l];[0][2]amix=inputs=2[r];[l][r]join=inputs=2:channel_layout=stereo" \
        -c:a pcm_s16le "$src"
fi

centres=(45 63 125 250 370 500 750 1000 1500 2000 3000 4000 6000 8000 10000 12000 14000 16000)
gains=(3 -3 4 -4 5 -5 6 -6 2 -2 3 -3 4 -4 5 -5 6 -6)
eq=$(IFS=,; echo "${gains[*]}")
ours=(taskset -c 0 "$render" --eq "$eq" --preamp 6 --echo 15 --reverb 10 --voice
      --ladspa cmt:amp_stereo:Gain=0.8 "$src" -)

filters=""
for i in "${!centres[@]}"; do
    filters+="equalizer=f=${centres[$i]}:t=o:w=0.341:g=${gains[$i]},"
done
# preamp 6 = -6 dB; echo 15: 18 % wet, 500 ms, 30 % feedback; reverb: six comb-like taps
filters+="volume=-6dB,aecho=0.82:1:500:0.3,aecho=0.9:0.9:25|27|29|31|32|34:0.3|0.3|0.3|0.3|0.3|0.3,"
filters+="pan=stereo|c0=0.5*c1-0.5*c0|c1=0.5*c1-0.5*c0,ladspa=file=cmt:plugin=amp_stereo:controls=c0=0.8"
theirs=(taskset -c 0 ffmpeg -nostdin -v error -filter_threads 1 -threads 1 -i "$src" -af "$filters"
        -c:a pcm_s16le -f null -)

# CPU seconds of one run (user + system, of the process and its children).
cpu() {
    local TIMEFORMAT='%U %S' out
    out=$({ time "$@" >/dev/null 2>"$work/last.err"; } 2>&1) || {
        echo "bench: failed: $*" >&2
        cat "$work/last.err" >&2
        exit 1
    }
    awk '{ print $1 + $2 }' <<<"$out"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "sound chain on CPU 0, $seconds s of 44.1 kHz stereo, $rounds rounds interleaved"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) CPUs)"
cpu "${ours[@]}" >/dev/null # warm-up: page cache, plug-in libraries
cpu "${theirs[@]}" >/dev/null
a=() b=() r=()
for _ in $(seq "$rounds"); do
    ta=$(cpu "${ours[@]}")
    tb=$(cpu "${theirs[@]}")
    a+=("$ta")
    b+=("$tb")
    r+=("$(awk -v a="$ta" -v b="$tb" 'BEGIN { print b / a }')")
done
ma=$(printf '%s\n' "${a[@]}" | median)
mb=$(printf '%s\n' "${b[@]}" | median)
mr=$(printf '%s\n' "${r[@]}" | median)
echo "load average at end:   $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v s="$seconds" -v a="$ma" -v b="$mb" -v r="$mr" -v ra="$(printf '%s ' "${a[@]}")" -v rb="$(printf '%s ' "${b[@]}")" 'BEGIN {
    printf "%-28s %10s %14s\n", "", "CPU s", "x real time"
    printf "%-28s %10.3f %13.0fx\n", "orvel-render (full chain)", a, s / a
    printf "%-28s %10.3f %13.0fx\n", "ffmpeg -af (equivalent)", b, s / b
    printf "ffmpeg CPU / orvel CPU, median of the pairs: %.2f\n", r
    printf "runs, orvel: %s\nruns, ffmpeg: %s\n", ra, rb
}'
