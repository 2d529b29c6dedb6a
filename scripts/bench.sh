#!/usr/bin/env bash
# Runs the benchmarks of a build directory and prints the tokenizer's and
# expat's throughput in MB/s and their ratio.
# Usage: scripts/bench.sh <build-dir>
set -euo pipefail
build=${1:?usage: scripts/bench.sh <build-dir>}
bench=$build/bench/bench_tokenizer
[ -x "$bench" ] || { echo "no $bench: build with benchmarks on first" >&2; exit 2; }

csv=$("$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
        --benchmark_format=csv 2>/dev/null)
# bytes_per_second of a benchmark's median row
rate() { printf '%s\n' "$csv" | awk -F, -v n="\"$1_median\"" '$1 == n { print $6 }'; }
ours=$(rate BM_Tokenizer)
skim=$(rate BM_TokenizerSkim)
expat=$(rate BM_Expat)
[ -n "$ours" ] && [ -n "$expat" ] || { echo "benchmark output not understood:" >&2; printf '%s\n' "$csv" >&2; exit 1; }
awk -v o="$ours" -v s="$skim" -v e="$expat" 'BEGIN {
    printf "tokenizer          %8.1f MB/s\n", o / 1e6
    printf "tokenizer, skim    %8.1f MB/s\n", s / 1e6
    printf "expat (no-op)      %8.1f MB/s\n", e / 1e6
    printf "ratio tokenizer/expat  %.2f\n", o / e
}'
