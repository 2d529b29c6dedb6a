#!/usr/bin/env bash
# Instructions of one cold load of both tables on the default benchmark tree,
# beside expat's instructions to read and tokenize the same files once, counted
# by callgrind (deterministic, unlike the timings). Only the load itself is
# counted: the program's start, its dynamic linking and the listing of the
# files for expat are not. The per-function lists go to files beside the tree.
# Usage: scripts/bench-instructions.sh <build-dir>
set -euo pipefail
build=${1:?usage: scripts/bench-instructions.sh <build-dir>}
gen=$build/bench/bench_make_corpus
bench=$build/bench/bench_vorex
for p in "$gen" "$bench"; do
  [ -x "$p" ] || { echo "no $p: build with benchmarks on first" >&2; exit 2; }
done
command -v valgrind >/dev/null || { echo "valgrind is needed (scripts/ensure-deps.sh)" >&2; exit 2; }
out=$build/bench-instructions
corpus=$out/corpus
rm -rf "$out"
mkdir -p "$out"
"$gen" "$corpus" >/dev/null

# The child mode of bench_vorex does exactly one cold load and writes its
# report to a descriptor; the counting starts at the entry of the function
# that does the load (load_tables or expat_files, inlined into it) and stops
# at its return.
count() {
  local mode=$1
  LD_BIND_NOW=1 valgrind --tool=callgrind --callgrind-out-file="$out/$mode.callgrind" \
    --collect-atstart=no --toggle-collect='*run_cold_load_child*' \
    "$bench" --corpus="$corpus" --cold-load="$mode" --report-fd=3 3>/dev/null 2>"$out/$mode.log" ||
    { echo "callgrind run of $mode failed, see $out/$mode.log" >&2; exit 1; }
  callgrind_annotate --inclusive=no --auto=no --threshold=100 "$out/$mode.callgrind" >"$out/$mode.annotate.txt" 2>/dev/null
  # callgrind_annotate splits a function by the source files inlined into it;
  # the list sums them up per function: "instructions percent function".
  awk '/PROGRAM TOTALS/ { gsub(/,/, "", $1); total = $1; next }
       $1 ~ /^[0-9,]+$/ && $2 ~ /^\(/ {
         n = $1; gsub(/,/, "", n)
         f = $0; sub(/^ *[0-9,]+ +\([^)]*\) +/, "", f); sub(/^[^:]*:/, "", f); sub(/ \[[^]]*\]$/, "", f)
         sum[f] += n
       }
       END { for (f in sum) printf "%10d %5.1f%%  %s\n", sum[f], total ? 100 * sum[f] / total : 0, f }' \
    "$out/$mode.annotate.txt" | sort -rn >"$out/$mode.functions.txt"
  # The totals line of the profile: "totals: <instructions>".
  awk '/^(totals|summary):/ { print $2; exit }' "$out/$mode.callgrind"
}
ours=$(count ours)
expat=$(count expat)
files=$(ls "$corpus"/*/lib/dd/*.dml | wc -l)

printf '%-46s %12s %12s %s\n' "instructions (callgrind)" "ours" "expat" "ours/expat"
awk -v o="$ours" -v e="$expat" -v f="$files" 'BEGIN {
  printf "%-46s %12.0f %12.0f %.2f\n", "cold load of both tables, " f " files", o, e, (e > 0 ? o / e : 0)
}'
echo
echo "top functions of our load (self instructions; whole list in $out/ours.functions.txt):"
head -n 15 "$out/ours.functions.txt" | sed 's/^/  /'
