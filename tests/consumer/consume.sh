#!/usr/bin/env bash
# Builds the consumer programs against an installed tree, once through
# pkg-config and once through find_package, runs them on the sample tree and
# checks what they print; checks the installed layout and dctl --version too.
# The programs are built as README says; below a prefix of its own they and
# dctl run without LD_LIBRARY_PATH (their run paths find the libraries).
#
#   consume.sh --install BUILD_DIR          install BUILD_DIR into a temporary prefix first
#   consume.sh --tree TREE [--sysroot ROOT] an installed prefix; with --sysroot the files
#                                           name their prefix without ROOT, as in a
#                                           package installed there (TREE is then ROOT/usr)
# CC, CXX and CMAKE_GENERATOR choose the tools. Writes only below a temporary directory.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
sample="$source_dir/examples/sysroot"
version=$(sed -n 's/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
cc=${CC:-cc}
cxx=${CXX:-c++}
generator=${CMAKE_GENERATOR:-Ninja}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() { echo "-- $*"; }
# Runs a command quietly; shows its output when it fails.
quiet() {
    local log="$work/last.log"
    "$@" >"$log" 2>&1 || { cat "$log" >&2; fail "$*"; }
}

build="" tree="" sysroot=""
while [ $# -gt 0 ]; do
    case "$1" in
    --install) build=$2; shift 2 ;;
    --tree) tree=$2; shift 2 ;;
    --sysroot) sysroot=$2; shift 2 ;;
    *) echo "usage: $0 --install BUILD_DIR | --tree TREE [--sysroot ROOT]" >&2; exit 2 ;;
    esac
done
[ -n "$build" ] || [ -n "$tree" ] || { echo "usage: $0 --install BUILD_DIR | --tree TREE [--sysroot ROOT]" >&2; exit 2; }
[ -n "$version" ] || fail "no project version in $source_dir/CMakeLists.txt"

work=$(mktemp -d "${TMPDIR:-/tmp}/vorex-consumer.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [ -n "$build" ]; then
    step "installing $build into a temporary prefix"
    tree="$work/prefix"
    quiet cmake --install "$build" --prefix "$tree"
fi
tree=$(cd "$tree" && pwd)

step "layout of $tree"
so=$(find "$tree" -name libvorex-daemon-control.so.1 -print -quit)
[ -n "$so" ] || fail "no libvorex-daemon-control.so.1 below $tree"
libdir=$(dirname "$so")
for lib in libvorex-daemon-control libvorex-platform; do
    real="$libdir/$lib.so.$version"
    { [ -f "$real" ] && [ ! -L "$real" ]; } || fail "$real is not a file"
    [ "$(readlink "$libdir/$lib.so.1")" = "$lib.so.$version" ] || fail "$lib.so.1 does not link to $lib.so.$version"
    [ "$(readlink "$libdir/$lib.so")" = "$lib.so.1" ] || fail "$lib.so does not link to $lib.so.1"
    soname=$(readelf -d "$real" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
    [ "$soname" = "$lib.so.1" ] || fail "$real has soname '$soname'"
done
diff <(cd "$source_dir/include" && find . -name '*.h' | sort) <(cd "$tree/include" && find . -name '*.h' | sort) ||
    fail "the installed headers are not those of include/"
[ -x "$tree/bin/dctl" ] || fail "no bin/dctl"
for f in share/man/man1/dctl.1.gz share/man/man5/vorex-dml.5.gz share/man/man3/libvorex-daemon-control.3.gz \
    share/bash-completion/completions/dctl share/vorex/dctl-show.schema.json; do
    [ -f "$tree/$f" ] || fail "no $f"
done
for f in pkgconfig/vorex-daemon-control.pc pkgconfig/vorex-platform.pc \
    cmake/VorexDaemonControl/VorexDaemonControlConfig.cmake \
    cmake/VorexDaemonControl/VorexDaemonControlConfigVersion.cmake \
    cmake/VorexDaemonControl/VorexDaemonControlTargets.cmake; do
    [ -f "$libdir/$f" ] || fail "no $libdir/$f"
done

step "pkg-config"
unset PKG_CONFIG_PATH
export PKG_CONFIG_LIBDIR="$libdir/pkgconfig"
if [ -n "$sysroot" ]; then
    # The files say /usr: the sysroot is put in front, /usr/include included.
    export PKG_CONFIG_SYSROOT_DIR=$sysroot PKG_CONFIG_ALLOW_SYSTEM_CFLAGS=1 PKG_CONFIG_ALLOW_SYSTEM_LIBS=1
fi
for pc in vorex-daemon-control vorex-platform; do
    got=$(pkg-config --modversion "$pc") || fail "pkg-config does not find $pc"
    [ "$got" = "$version" ] || fail "$pc has version '$got'"
done
flags=$(pkg-config --cflags --libs vorex-daemon-control)
for want in "-I$tree/include" "-L$libdir" -lvorex-daemon-control -lvorex-platform; do
    [[ " $flags " == *" $want "* ]] || fail "pkg-config gives '$flags', without $want"
done
# Below a prefix of its own a program names the folder in its run path
# (README); installed by a package the folder is the system's.
rpath=()
[ -n "$sysroot" ] || rpath=("-Wl,-rpath,$libdir")
mkdir -p "$work/pc"
# shellcheck disable=SC2086 # the flags are words
quiet "$cc" -std=c11 -Wall -Wextra -Werror -pedantic "$here/consumer.c" $flags "${rpath[@]}" -o "$work/pc/consumer_c"
# shellcheck disable=SC2086
quiet "$cxx" -std=c++20 -Wall -Wextra -Werror -pedantic "$here/consumer.cpp" $flags "${rpath[@]}" -o "$work/pc/consumer_cpp"
# A program that calls only the system library, linked with --as-needed (the
# default of some distributions), keeps no reference of its own to the platform
# library: the system library's run path must find it.
cat >"$work/pc/only_system.c" <<'PROGRAM'
#include <stdio.h>
#include "vorex/daemon_control.h"
int main(void) { return printf("library %s\n", daemon_control_build_info.version) < 0; }
PROGRAM
# shellcheck disable=SC2086
quiet "$cc" -std=c11 "$work/pc/only_system.c" -Wl,--as-needed $flags "${rpath[@]}" -o "$work/pc/only_system"
readelf -d "$work/pc/only_system" | grep -q 'NEEDED.*libvorex-platform' &&
    fail "only_system needs libvorex-platform itself: the case does not test the library's run path"

step "find_package"
quiet cmake -S "$here/project" -B "$work/cmake" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$tree" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
found=$(sed -n 's/^VorexDaemonControl_DIR:PATH=//p' "$work/cmake/CMakeCache.txt")
[ "$found" = "$libdir/cmake/VorexDaemonControl" ] || fail "find_package took the package in '$found'"
quiet cmake --build "$work/cmake"

step "running the consumers on $sample"
common="daemon routing: tag rtmd
pid file: $sample/var/run/rtmd.pid
permissions \"configure control,edit\": 0x0000000000000098 = configure control edit
library $version"
# Both libraries are loaded from the installed folder, not some other copy
# (ldd shows run-path folders as written, $ORIGIN/.. included).
check_loads() {
    local found
    found=$("${run_env[@]}" ldd "$1" | sed -n 's/^\s*\(libvorex-[a-z-]*\.so\.1\) => \(.*\) (0x.*/\1 \2/p' |
        while read -r lib path; do echo "$lib $(dirname "$(realpath -e "$path" 2>/dev/null || echo "?/?")")"; done | sort)
    [ "$found" = "libvorex-daemon-control.so.1 $real_libdir"$'\n'"libvorex-platform.so.1 $real_libdir" ] ||
        fail "$1 does not load both libraries from $libdir:"$'\n'"$("${run_env[@]}" ldd "$1" | grep libvorex)"
}
real_libdir=$(realpath -e "$libdir")

# A package's libraries lie in the system's folders, here below the sysroot:
# the dynamic linker is told that folder, as the system's own search would.
run_env=(env -u LD_LIBRARY_PATH)
[ -z "$sysroot" ] || run_env=(env LD_LIBRARY_PATH="$libdir")
for program in "$work"/pc/consumer_c "$work"/pc/consumer_cpp "$work"/cmake/consumer_c "$work"/cmake/consumer_cpp; do
    case "$program" in
    *_c) expected="$common"$'\n'"selected: rtmd" ;;
    *) expected="$common"$'\n'"selected: DAE_RTMD" ;;
    esac
    # The installed libraries, not some other copy, are the ones loaded.
    check_loads "$program"
    out=$("${run_env[@]}" "$program" "$sample") || fail "$program failed"
    [ "$out" = "$expected" ] || fail "$program printed:"$'\n'"$out"$'\n'"instead of:"$'\n'"$expected"
done

check_loads "$work/pc/only_system"
[ "$("${run_env[@]}" "$work/pc/only_system")" = "library $version" ] || fail "only_system failed"

step "installed dctl"
check_loads "$tree/bin/dctl"
line=$("${run_env[@]}" "$tree/bin/dctl" --version) || fail "dctl --version failed"
v=${version//./\\.}
[[ "$line" =~ ^dctl\ $v\ \(library\ $v,\ revision\ ([0-9a-f]+|unknown),\ built\ [0-9]{4}-[0-9]{2}-[0-9]{2}\)$ ]] ||
    fail "dctl --version printed '$line'"
"${run_env[@]}" "$tree/bin/dctl" --root "$sample" show routing | grep -qx "pid_file: *$sample/var/run/rtmd.pid" ||
    fail "the installed dctl does not show the sample tree"
echo "consumers built through pkg-config and find_package against $tree: all pass"
