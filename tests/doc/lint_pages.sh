#!/usr/bin/env bash
# Every page renders without a warning of groff (-ww) or an error of mandoc.
# scdoc's output draws mandoc's paragraph-style warnings, which change nothing
# in the rendering; groff's warnings cover the rest.
# usage: lint_pages.sh GROFF MANDOC PAGE...
set -uo pipefail
groff=$1 mandoc=$2
shift 2
status=0
for page in "$@"; do
    out=$("$groff" -man -ww -z "$page" 2>&1; "$mandoc" -T lint -W error "$page" 2>&1)
    if [ -n "$out" ]; then
        echo "FAIL: $page"$'\n'"$out"
        status=1
    fi
done
[ $status = 0 ] && echo "$# pages: no warnings"
exit $status
