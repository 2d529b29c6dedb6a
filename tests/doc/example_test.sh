#!/usr/bin/env bash
# The example of the format page is a file the library reads without a
# problem: dctl check finds no error and no warning in it.
# usage: example_test.sh DCTL PAGE_SOURCE
set -uo pipefail
dctl=$1 page=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/vorex-example.XXXXXX")
trap 'rm -rf "$work"' EXIT
sed -n '/^# EXAMPLE/,/^# /p' "$page" | sed -n '/^```$/,/^```$/p' | sed '1d;$d' >"$work/example.dml"
[ -s "$work/example.dml" ] || { echo "FAIL: no example in $page"; exit 1; }
out=$("$dctl" check "$work/example.dml" 2>&1)
[ "$out" = "1 file checked: 0 errors, 0 warnings" ] || { echo "FAIL: dctl check of the example:"$'\n'"$out"; exit 1; }
echo "the example checks clean"
