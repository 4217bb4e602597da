#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while (FUZZ_SECONDS, default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCORVANE_FUZZ=ON
cmake --build build-fuzz --parallel
seconds=${FUZZ_SECONDS:-30}
for name in rules_json normalize linktext profile_lists links rules_file; do
    corpus=$(mktemp -d)
    cp fuzz/corpus/"$name"/* "$corpus"/
    ./build-fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
        "$corpus" 2>&1 | tail -n 4
    rm -rf "$corpus"
done
