#!/usr/bin/env bash
# Runs the playlist benchmark of an optimised build: bench.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: bench.sh BUILD_DIR}
cmake --build "$build" --target bench_playlist >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_playlist" "$work"
