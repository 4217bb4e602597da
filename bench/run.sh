#!/usr/bin/env bash
# Builds Corvane in ./build-bench (or $BUILD_DIR), in release mode, and prints the benchmark figures.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target corvane_bench >/dev/null
"$build"/bench/corvane_bench --benchmark_filter=browserFor
for entries in 20 300; do
    "$build"/bench/corvane_bench --entries="$entries" --benchmark_filter=refresh
done
