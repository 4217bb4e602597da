#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Corvane in ./build-bench (or $BUILD_DIR), in release mode, and prints every benchmark
# figure (see bench/README.md). It only prints figures; it never judges them.
#
#   bash bench/run.sh [--runs N] [--warmup N] [--links N] [--skip SECTION,...] [--forwarder PATH]
#
# Sections: warm activation nobus (clicks), memory (idle instance), growth (memory over --links
# links), read (reading a link), decision (routing), load (10,000 rules), refresh (3,000 entries;
# after a change, 300), source (the source of a link), window (the settings window with 200 to
# 10,000 rules).
# --forwarder: measure another build's corvane (it must lie beside a corvane-app).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}

latency=()
skip=,
while [ $# -gt 0 ]; do
    case "$1" in
    --runs | --warmup | --links | --forwarder) latency+=("$1" "${2:?$1 needs a value}"); shift 2 ;;
    --skip) skip+="${2:?--skip needs a list}," && shift 2 ;;
    *)
        echo "usage: bench/run.sh [--runs N] [--warmup N] [--links N] [--skip SECTION,...]" \
            "[--forwarder PATH]" >&2
        echo "sections: warm activation nobus memory growth read decision load refresh source" \
            "window" >&2
        exit 2
        ;;
    esac
done
skips() { [[ $skip == *",$1,"* ]]; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
    cmake --build "$build" --target corvane_link_latency corvane_bench corvane_bench_site_rules \
        corvane_bench_chooser; } >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi

end_to_end=()
for section in warm activation nobus memory growth; do
    skips "$section" && end_to_end+=(--skip "$section")
done
status=0
"$build"/bench/corvane_link_latency "${latency[@]}" "${end_to_end[@]}" || status=$?

bench=("$build"/bench/corvane_bench --benchmark_counters_tabular=true)
if ! skips read; then
    echo && echo "Reading a link: 0 typical, 1 internationalised host, 2 of 100 kB"
    "${bench[@]}" --benchmark_filter='^readLink' 2>&1 | sed -n '/^---/,$p'
fi
if ! skips decision; then
    echo && echo "Routing decision: 10 to 10,000 site rules and 100 app rules, none matching (median of 5)"
    "${bench[@]}" --benchmark_filter='^browserFor' --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true 2>&1 | sed -n '/^---/,$p' | grep -v '_\(mean\|stddev\|cv\) '
fi
if ! skips decision; then
    echo && echo "The whole decision of a click, 100 site rules: 0 plain link, options off;" \
        "1 options on; 2 behind Safe Links and Google (median of 5)"
    "${bench[@]}" --benchmark_filter='^linkRoute' --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true 2>&1 | sed -n '/^---/,$p' | grep -v '_\(mean\|stddev\|cv\) '
    echo && echo "The browser chooser for a link that asks, warm, offscreen"
    "$build"/bench/corvane_bench_chooser 30 2>/dev/null
fi
if ! skips load; then
    echo && echo "Loading the rules from corvane.conf (rss_MB, heap_MB: what the first load added)"
    "${bench[@]}" --benchmark_filter='^loadRules' 2>&1 | sed -n '/^---/,$p'
fi
if ! skips refresh; then
    echo && echo "Store::refresh over the freedesktop workspace: steady, and the first after a change"
    "${bench[@]}" --entries=3000 --benchmark_filter='^refresh$' 2>&1 | sed -n '/^---/,$p'
    "${bench[@]}" --entries=300 --benchmark_filter='^refresh' 2>&1 | sed -n '/^---/,$p'
fi
if ! skips source; then
    echo && echo "The source of a link from this process: the walk through /proc and its evidence"
    "${bench[@]}" --source --benchmark_filter='^sourceOfProcess' 2>&1 | sed -n '/^---/,$p'
fi
if ! skips window; then
    echo && echo "The settings window with 200, 1,000 and 10,000 rules: shown, scrolled, closed"
    "$build"/bench/corvane_bench_site_rules
fi
exit "$status"
