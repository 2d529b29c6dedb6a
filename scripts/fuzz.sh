#!/usr/bin/env bash
# Runs every fuzz target of a build directory for a number of seconds each and
# prints its executions per second and coverage. The work corpus grows under
# fuzz/corpus-work/<target>/ (not kept in git); seeds come from fuzz/corpus/<target>/
# and from the sample tree when it is there. A crash fails the script and
# leaves its input next to the work corpus.
# Usage: scripts/fuzz.sh <build-dir> <seconds>
set -euo pipefail
build=${1:?usage: scripts/fuzz.sh <build-dir> <seconds>}
seconds=${2:?usage: scripts/fuzz.sh <build-dir> <seconds>}
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
targets=("$build"/fuzz/fuzz_*)
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets under $build/fuzz: build the fuzz preset first" >&2; exit 2; }

status=0
for exe in "${targets[@]}"; do
  [ -x "$exe" ] || continue
  name=${exe##*/fuzz_}
  work=$root/fuzz/corpus-work/$name
  mkdir -p "$work"
  seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds+=("$root/fuzz/corpus/$name")
  [ -d "$root/examples/sysroot" ] && seeds+=("$root/examples/sysroot")
  dict=$root/fuzz/$name.dict
  [ -f "$dict" ] || dict=$root/fuzz/xml.dict
  log=$root/fuzz/corpus-work/$name.log
  echo "== $name: ${seconds}s"
  set +e
  "$exe" -max_total_time="$seconds" -timeout=10 -dict="$dict" -print_final_stats=1 \
         -artifact_prefix="$root/fuzz/corpus-work/$name-" "$work" "${seeds[@]}" >"$log" 2>&1
  rc=$?
  set -e
  execs=$(awk '/stat::average_exec_per_sec/ { print $NF }' "$log")
  cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)
  units=$(ls "$work" | wc -l)
  echo "   exec/s ${execs:-?}   ${cov:-cov: ?}   corpus $units files"
  if [ $rc -ne 0 ]; then
    echo "   FAILED (exit $rc); see $log" >&2
    grep -E 'ERROR|SUMMARY|artifact' "$log" | head -5 >&2 || true
    status=1
  fi
done
exit $status
