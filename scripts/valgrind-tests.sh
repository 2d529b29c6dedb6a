#!/usr/bin/env bash
# Runs the loading tests of a build under valgrind memcheck: every test in a
# process of its own (as under ctest, since the tables load once per process),
# its forked children included. Fails on any memory error and on any definitely
# or indirectly lost byte; the tables themselves stay reachable by design.
#
#   scripts/valgrind-tests.sh [build-dir]            default build/default
#   VALGRIND_JOBS=n        tests run at once (default 2)
#   VALGRIND_FILTER=...    gtest filter (default: all but the multi-megabyte and every-offset cases)
#   VALGRIND_PROGRAMS=...  test programs, names under <build-dir>/tests
set -uo pipefail

build=${1:-build/default}
jobs=${VALGRIND_JOBS:-2}
# Cases named *Large move tens of megabytes and *EveryOffset* load a file at
# every cut; under valgrind each takes minutes.
filter=${VALGRIND_FILTER:--*Large*:*EveryOffset*}
programs=${VALGRIND_PROGRAMS:-test_daemon test_require test_reader test_hostile}
logs=$build/valgrind
exit_code=97  # what memcheck makes a process return when it found something

command -v valgrind >/dev/null || { echo "valgrind-tests: valgrind is not installed" >&2; exit 2; }
rm -rf "$logs" && mkdir -p "$logs"

# One line per test: "<program> <Suite.Name>".
list=$logs/tests.txt
: >"$list"
for name in $programs; do
  prog=$(find "$build/tests" -type f -name "$name" -perm -u+x 2>/dev/null | head -n1)
  if [ -z "$prog" ]; then
    echo "valgrind-tests: no $name in $build/tests, passed over"
    continue
  fi
  "$prog" --gtest_list_tests --gtest_filter="$filter" | awk -v p="$prog" '
    /^[^ ]/ { suite = $1; next }
    /^  /   { print p, suite $1 }' >>"$list"
done
total=$(wc -l <"$list")
[ "$total" -gt 0 ] || { echo "valgrind-tests: no test to run" >&2; exit 2; }
echo "valgrind-tests: $total tests, $jobs at a time"

run_one() {
  local prog=$1 test=$2 logs=$3 exit_code=$4
  local log=$logs/$(basename "$prog").$test.log
  if valgrind --quiet --leak-check=full --show-leak-kinds=definite,indirect \
      --errors-for-leak-kinds=definite,indirect --error-exitcode="$exit_code" \
      --trace-children=yes --track-fds=no --num-callers=30 \
      "$prog" --gtest_filter="$test" >"$log" 2>&1; then
    rm -f "$log"
  else
    echo "FAILED $(basename "$prog") $test (log: $log)"
  fi
}
export -f run_one

start=$(date +%s)
failures=$(awk -v logs="$logs" -v code="$exit_code" '{ print $1, $2, logs, code }' "$list" |
  xargs -P "$jobs" -L 1 bash -c 'run_one "$@"' _)
echo "valgrind-tests: $(( $(date +%s) - start )) s"
if [ -n "$failures" ]; then
  echo "$failures"
  for log in "$logs"/*.log; do
    [ -e "$log" ] || continue
    echo "---- $log"
    grep -E "definitely lost|indirectly lost|Invalid|uninitialised|Mismatched|FAILED|Failure" "$log" | head -20
  done
  exit 1
fi
echo "valgrind-tests: no memory error, no byte lost"
