#!/usr/bin/env bash
# Runs the main job on the shipped sample tree: what the library makes of it.
set -euo pipefail
build=${1:-build/default}
root=$(cd "$(dirname "$0")/.." && pwd)
sysroot=$root/examples/sysroot
state=${DEMO_STATE:-group=5,protocol-master=1,re-master=1}
step() { printf '\n==== %s\n' "$*"; "$@"; }

step "$build/examples/read_definition_file" "$sysroot/usr/lib/dd/base.dml"
step "$build/tools/dctl" --root "$sysroot" list
step "$build/examples/table_demo" "$sysroot" "$state"
step "$build/tools/dctl" --root "$sysroot" show rtmd --state "$state"
step "$build/tools/dctl" --root "$sysroot" perms
