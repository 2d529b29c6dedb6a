#!/usr/bin/env bash
# Runs the main job on the shipped sample tree.
set -euo pipefail
build=${1:-build/default}
root=$(cd "$(dirname "$0")/.." && pwd)
sysroot=$root/examples/sysroot
"$build/examples/read_definition_file" "$sysroot/usr/lib/dd/base.dml"
echo
"$build/examples/table_demo" "$sysroot" "${DEMO_STATE:-group=5,protocol-master=1,re-master=1}"
echo
"$build/examples/print_permissions" "$sysroot"
