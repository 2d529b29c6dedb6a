#!/usr/bin/env bash
# The hooks of .pre-commit-hooks.yaml through the pre-commit framework itself:
# staged *.dml files reach dctl check, other files do not, and --strict fails
# on warnings alone.
#   precommit_test.sh DCTL SOURCE_DIR
set -euo pipefail
dctl=$1 source=$2
command -v pre-commit >/dev/null || { echo "FAIL: pre-commit is not installed (scripts/ensure-deps.sh test)"; exit 1; }
if ! git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "the source is not a git checkout: pre-commit cannot take its hooks"
    echo "0 passed, 0 failed"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH="$(cd "$(dirname "$dctl")" && pwd):$PATH" PRE_COMMIT_HOME="$work/cache"
export GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@invalid GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@invalid
repo="$work/repo"
git init -q "$repo"
data="$source/tests/data/tools/check"
cp "$data/unknown_bad_element.dml" "$repo/warnings.dml"
cp "$data/duplicate_bad_names.dml" "$repo/errors.dml"
cp "$source/examples/sysroot/usr/lib/dd/routing.dml" "$repo/sound.dml"
printf 'not xml <\n' >"$repo/notes.txt"
git -C "$repo" add .

passed=0 failed=0
# hook, files, exit status wanted
cases=(
    "dctl-check sound.dml notes.txt:0"
    "dctl-check warnings.dml:0"
    "dctl-check errors.dml sound.dml:1"
    "dctl-check-strict sound.dml:0"
    "dctl-check-strict warnings.dml:1"
)
for c in "${cases[@]}"; do
    read -r -a words <<<"${c%:*}"
    want=${c##*:}
    status=0
    out=$(cd "$repo" && pre-commit try-repo "$source" "${words[0]}" --files "${words[@]:1}" 2>&1) || status=$?
    if [ "$status" -ne "$want" ] || grep -q notes.txt <<<"$out"; then
        echo "FAIL: ${c%:*}: exit $status, wanted $want"
        echo "$out"
        failed=$((failed + 1))
    else
        passed=$((passed + 1))
    fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
