#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang and runs each for a while (FUZZ_SECONDS, default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCORVANE_FUZZ=ON
cmake --build build-fuzz --parallel
seconds=${FUZZ_SECONDS:-30}
# The targets run side by side, as many at once as there are processors; the last lines of each
# run are printed once all have ended, and any failing one fails the script. The input that made a
# target fail is kept in build-fuzz/crashes (NAME-crash-..., NAME-leak-...): run the target on it
# to see the fault again, and add it to fuzz/corpus/NAME once fixed. Traces are symbolised by
# llvm-symbolizer (package llvm).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
crashes=$PWD/build-fuzz/crashes
mkdir -p "$crashes"
run_target() {
    local name=$1 corpus="$work/$1" status=0
    mkdir "$corpus"
    cp fuzz/corpus/"$name"/* "$corpus"/
    ./build-fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
        -artifact_prefix="$crashes/$name-" "$corpus" >"$work/$name.log" 2>&1 || status=$?
    echo "$status" >"$work/$name.status"
}
names=(rules_json settings_text normalize linktext profile_lists links rules_file)
for name in "${names[@]}"; do
    while (($(jobs -rp | wc -l) >= $(nproc))); do
        wait -n || true
    done
    run_target "$name" &
done
wait
failed=0
for name in "${names[@]}"; do
    echo "== fuzz_$name"
    tail -n 4 "$work/$name.log"
    if [[ $(cat "$work/$name.status" 2>/dev/null) != 0 ]]; then
        cat "$work/$name.log"
        ls -l "$crashes" | grep -F "$name-" || true
        failed=1
    fi
done
exit "$failed"
