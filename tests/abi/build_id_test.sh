#!/usr/bin/env bash
# The build-identification header: the revision follows the commits of the
# tree's own repository (and only of it), the date follows SOURCE_DATE_EPOCH,
# and a run that changes nothing leaves the header alone (nothing relinks).
# usage: build_id_test.sh GENERATOR_SCRIPT
set -euo pipefail
script=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vorex-build-id.XXXXXX")
trap 'rm -rf "$work"' EXIT
header="$work/out/vorex_build_id.h"

fail() {
    echo "FAIL: $*" >&2
    [ -f "$header" ] && cat "$header" >&2
    exit 1
}
generate() { SOURCE_DATE_EPOCH=${epoch} cmake -DSOURCE_DIR="$1" -DOUTPUT="$header" -P "$script"; }
expect() { # revision date
    grep -qx "#define VOREX_REVISION \"$1\"" "$header" || fail "revision is not $1"
    grep -qx "#define VOREX_BUILD_DATE \"$2\"" "$header" || fail "date is not $2"
}
commit() {
    echo "$1" >"$work/repo/file"
    git -C "$work/repo" add file
    git -C "$work/repo" -c user.name=build -c user.email=build@vorex.example commit -qm "$1"
    git -C "$work/repo" rev-parse --short HEAD
}

mkdir -p "$work/repo/sub" "$work/plain"
git -C "$work/repo" init -q
first=$(commit one)

epoch=0
generate "$work/repo"
expect "$first" 1970-01-01

# Unchanged: the header keeps its old time stamp.
touch -d 2001-02-03T04:05:06 "$header"
generate "$work/repo"
[ "$(stat -c %Y "$header")" = "$(date -d 2001-02-03T04:05:06 +%s)" ] || fail "an unchanged header was rewritten"

second=$(commit two)
[ "$second" != "$first" ] || fail "the test repository did not move"
generate "$work/repo"
expect "$second" 1970-01-01

epoch=1798761599 # 2026-12-31T23:59:59Z
generate "$work/repo"
expect "$second" 2026-12-31

# A tree that is no repository of its own has no revision, even inside one.
generate "$work/plain"
expect unknown 2026-12-31
generate "$work/repo/sub"
expect unknown 2026-12-31
echo "build-identification header: all pass"
