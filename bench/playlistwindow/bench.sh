#!/usr/bin/env bash
# Runs the playlist window benchmark of an optimised build: bench.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: bench.sh BUILD_DIR}
cmake --build "$build" --target bench_playlist_window >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bench/bench_playlist_window"
