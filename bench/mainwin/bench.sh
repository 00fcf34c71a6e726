#!/usr/bin/env bash
# The real program of an optimised build (BUILD_DIR, e.g. build/) under a private X server
# (Xvfb), playing into a PulseAudio null sink:
#  1. time from start to the main window shown (median of RUNS starts, empty playlist);
#  2. CPU used over MEASURE_SECONDS while idle (window shown, nothing playing);
#  3. CPU used over MEASURE_SECONDS while playing an MP3 (44.1 kHz stereo, 192 kbit/s).
# CPU is user + system time of the process from /proc/PID/stat, as a share of one core.
# Figures are printed, never judged.
#
#   bench.sh BUILD_DIR            environment: RUNS (default 7), MEASURE_SECONDS (default 30)
set -euo pipefail
build=$(cd "${1:?usage: bench.sh BUILD_DIR}" && pwd)
runs=${RUNS:-7}
seconds=${MEASURE_SECONDS:-30}
for tool in Xvfb xdotool xprop pulseaudio pactl ffmpeg; do
    command -v "$tool" >/dev/null || {
        echo "bench mainwin: $tool is missing (scripts/setup installs it)"
        exit 0
    }
done

work=$(mktemp -d /tmp/orvel-bench-mainwin.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A private copy of the program folder: the runs write settings and playlists there.
cp -r "$build/dist" "$work/dist"
rm -rf "$work/dist/configs" "$work/dist/playlist.spl"
mkdir -p "$work/dist/configs" "$work/runtime" "$work/pulse" "$work/client"
chmod 700 "$work/runtime" "$work/pulse" "$work/client"

# The X server, on the display it picks itself.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
for _ in $(seq 100); do xprop -root >/dev/null 2>&1 && break; sleep 0.05; done

# The sound server with its null sink.
XDG_RUNTIME_DIR="$work/pulse" HOME="$work/pulse" PULSE_COOKIE="$work/pulse/cookie" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" \
    -L "module-null-sink sink_name=bench rate=44100 channels=2" >"$work/pulse.log" 2>&1 &
pids+=($!)
export PULSE_SERVER="unix:$work/pulse/native" PULSE_COOKIE="$work/pulse/cookie"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export SDL_AUDIODRIVER=pulseaudio
for _ in $(seq 100); do pactl set-default-sink bench >/dev/null 2>&1 && break; sleep 0.1; done

settings() {
    printf '[Settings]\nDevice=0\nVolume=90\nMainLeft=0\nMainTop=0\n' >"$work/dist/configs/orvel.ini"
    rm -f "$work/dist/playlist.spl"
}

now_ms() { date +%s%3N; }

# Waits until process $1 shows its main window (the one with the role "Orvel").
wait_main_window() {
    local pid=$1 id
    for _ in $(seq 3000); do
        for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            xprop -id "$id" WM_WINDOW_ROLE 2>/dev/null | grep -q '"Orvel"' && return 0
        done
        sleep 0.01
    done
    return 1
}

stop_player() {
    kill -TERM "$1" 2>/dev/null || true
    for _ in $(seq 300); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done
    kill -KILL "$1" 2>/dev/null || true
}

# User + system clock ticks of a process.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# CPU share of one core used by process $1 over $seconds.
cpu_share() {
    local pid=$1 t0 t1 a b
    t0=$(cpu_ticks "$pid")
    a=$(now_ms)
    sleep "$seconds"
    t1=$(cpu_ticks "$pid")
    b=$(now_ms)
    awk -v d=$((t1 - t0)) -v hz="$(getconf CLK_TCK)" -v ms=$((b - a)) \
        'BEGIN { printf "%.2f%%", 100 * d / hz / (ms / 1000) }'
}

echo "start to first shown main window (empty playlist, median of $runs):"
times=()
for _ in $(seq "$runs"); do
    settings
    start=$(now_ms)
    "$work/dist/orvel" >"$work/run.log" 2>&1 &
    pid=$!
    if wait_main_window "$pid"; then
        times+=($(($(now_ms) - start)))
    else
        echo "  the main window did not show; log:"
        cat "$work/run.log"
    fi
    stop_player "$pid"
done
if [ ${#times[@]} -gt 0 ]; then
    sorted=$(printf '%s\n' "${times[@]}" | sort -n)
    echo "  median $(echo "$sorted" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }') ms" \
        "(all: $(echo "$sorted" | tr '\n' ' '))"
fi

echo
echo "CPU over ${seconds} s, share of one core:"
settings
"$work/dist/orvel" >"$work/idle.log" 2>&1 &
pid=$!
wait_main_window "$pid" && sleep 3 || cat "$work/idle.log"
echo "  idle (window shown, nothing playing): $(cpu_share "$pid")" \
    "rss $(awk '/VmRSS/ { print $2 / 1024 " MiB" }' "/proc/$pid/status")"
stop_player "$pid"

mp3="$work/music.mp3"
ffmpeg -nostdin -v error -y -f lavfi -i "anoisesrc=color=pink:amplitude=0.2:duration=$((seconds + 30)):sample_rate=44100" \
    -f lavfi -i "sine=frequency=330:duration=$((seconds + 30))" \
    -filter_complex "[0][1]amix=inputs=2,pan=stereo|c0=c0|c1=c0" -c:a libmp3lame -b:a 192k "$mp3"
settings
"$work/dist/orvel" "$mp3" >"$work/play.log" 2>&1 &
pid=$!
wait_main_window "$pid" && sleep 3 || cat "$work/play.log"
streams=$(pactl list short sink-inputs 2>/dev/null | wc -l)
echo "  playing an MP3 (192 kbit/s, $streams stream(s) on the sink): $(cpu_share "$pid")" \
    "rss $(awk '/VmRSS/ { print $2 / 1024 " MiB" }' "/proc/$pid/status")"
stop_player "$pid"
