#!/bin/sh
# The generated tree loads: the tables fill, and dctl check finds nothing to
# complain of. No timing.
# usage: corpus_smoke.sh GENERATOR BENCH DCTL DIR
set -eu
gen=$1 bench=$2 dctl=$3 dir=$4
rm -rf "$dir"
"$gen" "$dir" >/dev/null
"$bench" --corpus="$dir" --check
# The one warning allowed is the one the shipped tree has too: the row "all".
# The corpus holds definition files only, no binaries below its root.
report=$("$dctl" --root "$dir" check --no-path-checks) && status=0 || status=$?
printf '%s\n' "$report" | tail -n 1
others=$(printf '%s\n' "$report" | sed '$d' | grep -v '"all" is the keyword for every permission' || true)
[ "$status" -eq 0 ] && [ -z "$others" ] || { printf '%s\n' "$others"; exit 1; }
