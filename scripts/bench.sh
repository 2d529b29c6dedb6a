#!/usr/bin/env bash
# Generates the benchmark trees, runs the benchmarks of a build directory and
# prints one table: our figure, the reference's, and how many times better
# ours is (throughput ours/reference, costs reference/ours: above 1 is better).
# Usage: scripts/bench.sh <build-dir>
set -euo pipefail
build=${1:?usage: scripts/bench.sh <build-dir>}
gen=$build/bench/bench_make_corpus
bench=$build/bench/bench_vorex
for p in "$gen" "$bench"; do
  [ -x "$p" ] || { echo "no $p: build with benchmarks on first" >&2; exit 2; }
done
corpus=$build/bench-corpus
rm -rf "$corpus"
"$gen" "$corpus/default" >/dev/null
"$gen" --large "$corpus/large" >/dev/null

# Two runs of the program. The first interleaves the repetitions of ours and
# the references in random order, so a slow spell of the machine spreads over
# all of them alike; the figures are medians. The lookups load the tables in
# the program's own process, so they come in a second run, after every cold
# load (whose children must find the tables empty). Symbols are bound when the
# program starts, so the children of the cold loads time the loading, not the
# dynamic linker's first calls (for the references alike).
run() {
  LD_BIND_NOW=1 "$bench" --corpus="$corpus/default" --large-corpus="$corpus/large" \
    --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true --benchmark_format=json "$@" 2>/dev/null
}
json=$(run --benchmark_filter='^(tokenizer|load)/' --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
       run --benchmark_filter='^(find|require_|dct_)' --benchmark_repetitions=3)
bytes=$(cat "$corpus"/large/*/lib/dd/*.dml | wc -c)
files=$(ls "$corpus"/default/*/lib/dd/*.dml | wc -l)

# The JSON of the benchmark library puts one key on a line: "name" opens a
# run, and the numbers that follow are its columns.
printf '%s\n' "$json" | awk -v mb="$bytes" -v files="$files" '
# Median of a benchmark: its time, or another column.
function med(name, col) {
    r = name "_median"
    if (!((r, col) in cell)) { missing = missing " " name; return 0 }
    return cell[r, col]
}
function line(what, ours, unit, ref_name, ref, higher_better) {
    ratio = "-"
    if (ref != "" && ref > 0 && ours > 0)
        ratio = sprintf("%.2fx", higher_better ? ours / ref : ref / ours)
    printf "%-44s %12s %-5s %-22s %s\n", what, ours, unit, (ref_name == "" ? "-" : ref_name " " ref), ratio
}
/^ *"[a-z_]+": / {
    key = $1; gsub(/[":]/, "", key)
    value = $0; sub(/^ *"[a-z_]+": /, "", value); sub(/,$/, "", value)
    if (key == "name") { gsub(/"/, "", value); run = value; next }
    if (run != "" && value ~ /^-?[0-9]/) cell[run, key] = value + 0
}
END {
    mbs = "bytes_per_second"
    printf "%-44s %12s %-5s %-22s %s\n", "benchmark", "ours", "unit", "reference", "ours better by"
    tok = med("tokenizer/ours", mbs) / 1e6
    skim = med("tokenizer/ours_skim", mbs) / 1e6
    ex = med("tokenizer/expat", mbs) / 1e6
    lx = med("tokenizer/libxml2", mbs) / 1e6
    what = sprintf("tokenizer, %.1f MB in memory", mb / 1e6)
    line(what, sprintf("%.0f", tok), "MB/s", "expat", sprintf("%.0f", ex), 1)
    line(what, sprintf("%.0f", tok), "MB/s", "libxml2", sprintf("%.0f", lx), 1)
    line("tokenizer skimming (tags only)", sprintf("%.0f", skim), "MB/s", "expat", sprintf("%.0f", ex), 1)
    lo = "load/ours/manual_time"; le = "load/expat/manual_time"; l2 = "load/expat_twice/manual_time"
    lb = "load/bare_twice/manual_time"
    what = sprintf("cold load of both tables, %d files", files)
    line(what, sprintf("%.0f", med(lo, "real_time")), "us", "expat", sprintf("%.0f", med(le, "real_time")), 0)
    line(what, sprintf("%.0f", med(lo, "real_time")), "us", "expat, files read twice", sprintf("%.0f", med(l2, "real_time")), 0)
    line(what, sprintf("%.0f", med(lo, "real_time")), "us", "bare reading twice", sprintf("%.0f", med(lb, "real_time")), 0)
    # The targets are stated this way round: the time of our load over that of
    # expat reading once, and over the floor (every file read twice, no parsing).
    if (med(le, "real_time") > 0)
        line("cold load, time over expat reading once", sprintf("%.2f", med(lo, "real_time") / med(le, "real_time")), "",
             "", "", 0)
    if (med(lb, "real_time") > 0)
        line("cold load, time over a bare reading twice", sprintf("%.2f", med(lo, "real_time") / med(lb, "real_time")), "",
             "", "", 0)
    line("page faults, cold load", sprintf("%.0f", med(lo, "page_faults")), "", "expat", sprintf("%.0f", med(le, "page_faults")), 0)
    line("page faults, bare reading twice", sprintf("%.0f", med(lb, "page_faults")), "", "", "", 0)
    line("allocations per element, cold load", sprintf("%.2f", med(lo, "allocs_per_element")), "",
         "expat", sprintf("%.2f", med(le, "allocs_per_element")), 0)
    line("bytes allocated per element, cold load", sprintf("%.0f", med(lo, "bytes_per_element")), "B",
         "expat", sprintf("%.0f", med(le, "bytes_per_element")), 0)
    line("init passthru, 100,000 groups in one entry", sprintf("%.1f", med("load/init_passthru_100k_groups", "real_time")),
         "ms", "", "", 0)
    split("first middle last missing", at, " ")
    for (i = 1; i <= 4; i++)
        line("daemon_control_find, " at[i] " name", sprintf("%.0f", med("find/" at[i], "real_time")), "ns", "", "", 0)
    for (i = 1; i <= 4; i++)
        line("daemon_control_find_ext_number, " at[i] " id", sprintf("%.0f", med("find_ext_number/" at[i], "real_time")), "ns",
             "", "", 0)
    line("require_set_permbits, 10 names", sprintf("%.0f", med("require_set_permbits/10_names", "real_time")), "ns", "", "", 0)
    line("require_bits_encode, full mask", sprintf("%.0f", med("require_bits_encode/full_mask", "real_time")), "ns", "", "", 0)
    line("dct_pidfile", sprintf("%.0f", med("dct_pidfile", "real_time")), "ns", "", "", 0)
    if (missing != "") { print "benchmark output lacks:" missing > "/dev/stderr"; exit 1 }
}'

# dctl lsp: diagnostics after a change of a 100 KB file; on a generated 1 MB
# tree, diagnostics after a keystroke, permission completion, definition, and
# a completion after 5 s of changes 20 ms apart (its own run: one iteration).
lsp=$build/bench/bench_dctl_lsp
if [ -x "$lsp" ]; then
  json=$("$lsp" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null)
  median() {
    printf '%s\n' "$json" | awk -v name="\"name\": \"$1_median\"" 'index($0, name) { m = 1 } m && /"real_time"/ { gsub(/[ ,]/, ""); split($0, v, ":"); print v[2]; exit }'
  }
  while IFS='|' read -r name what target; do
    ms=$(median "$name")
    [ -n "$ms" ] || { echo "benchmark output lacks: ${name}_median" >&2; exit 1; }
    printf "%-44s %12.2f %-5s %-22s %s\n" "$what" "$ms" "ms" "target $target" "-"
  done <<'ROWS'
lsp/diagnostics_100KB|dctl lsp diagnostics after a change, 100 KB|20
lsp/tree_1MB/diagnostics_after_a_keystroke|dctl lsp diagnostics after a keystroke, 1 MB tree|30
lsp/tree_1MB/permission_completion|dctl lsp permission completion, 1 MB tree|5
lsp/tree_1MB/definition|dctl lsp definition, 1 MB tree|5
lsp/tree_1MB/completion_after_5s_of_keystrokes/iterations:1/manual_time|dctl lsp completion after 5 s of keystrokes|50
ROWS
fi
