#!/usr/bin/env bash
# Checks the Debian packages of a build tree (scripts/build-package.sh makes
# them): control data, contents, run paths and lintian; installs all three with
# dpkg into a temporary root with its own package database (the system's root
# and database stay as they are), builds and runs the consumer programs against
# them, and removes them again. Then installs the same tree, with its multiarch
# library folder, under a prefix of its own and runs the consumers there.
# usage: scripts/package-test.sh [BUILD_DIR]   (default build/package)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
build=$(cd "${1:-build/package}" && pwd)
version=$(sed -n 's/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
libdir=./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
runtime=libvorex-daemon-control1 dev=libvorex-daemon-control-dev tool=dctl
packages=("$runtime" "$dev" "$tool")

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/vorex-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
deb() { echo "$build/${1}_${version}_${arch}.deb"; }
for p in "${packages[@]}"; do [ -f "$(deb "$p")" ] || fail "no $(deb "$p") (make package builds it)"; done

echo "-- control data"
field() { dpkg-deb -f "$(deb "$1")" "$2"; }
has_dep() { [[ ", $(field "$1" Depends)," == *", $2"[\ ,]* ]] || fail "$1: Depends '$(field "$1" Depends)' lacks $2"; }
for p in "${packages[@]}"; do
    [ "$(field "$p" Package)" = "$p" ] || fail "package name '$(field "$p" Package)'"
    [ "$(field "$p" Version)" = "$version" ] || fail "$p: version '$(field "$p" Version)'"
    [ "$(field "$p" Architecture)" = "$arch" ] || fail "$p: architecture '$(field "$p" Architecture)'"
    { [ -n "$(field "$p" Maintainer)" ] && [ -n "$(field "$p" Description)" ]; } || fail "$p: no maintainer or description"
done
[ "$(field "$runtime" Section)" = libs ] && [ "$(field "$dev" Section)" = libdevel ] || fail "sections"
for dep in libc6 libstdc++6; do has_dep "$runtime" "$dep"; has_dep "$tool" "$dep"; done
has_dep "$dev" "$runtime (= $version)"
has_dep "$tool" "$runtime (= $version)"
dpkg-deb -e "$(deb "$runtime")" "$work/control"
for lib in libvorex-daemon-control libvorex-platform; do
    grep -qx "$lib 1 $runtime (>= $version)" "$work/control/shlibs" || fail "shlibs lacks $lib"
    grep -qx "$lib.so.1 $runtime #MINVER#" "$work/control/symbols" || fail "symbols lacks $lib"
    while IFS= read -r name; do
        grep -qx " $name@Base 1.0.0" "$work/control/symbols" || fail "symbols lacks $name of $lib"
    done <"packaging/symbols/$lib.symbols"
done
grep -qx "activate-noawait ldconfig" "$work/control/triggers" || fail "the runtime package activates no ldconfig trigger"

echo "-- contents"
for p in "${packages[@]}"; do
    dpkg-deb -c "$(deb "$p")" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' | grep -v '/$' >"$work/$p.contents"
    grep -v '^\./usr/' "$work/$p.contents" && fail "$p has files outside /usr"
    for f in copyright changelog.gz; do
        grep -qxF "./usr/share/doc/$p/$f" "$work/$p.contents" || fail "$p lacks /usr/share/doc/$p/$f"
    done
done
expect_runtime=()
expect_dev=()
for lib in libvorex-daemon-control libvorex-platform; do
    expect_runtime+=("$libdir/$lib.so.$version" "$libdir/$lib.so.1 -> $lib.so.$version")
    expect_dev+=("$libdir/$lib.so -> $lib.so.1" "$libdir/pkgconfig/${lib#lib}.pc")
done
for f in Config ConfigVersion Targets; do expect_dev+=("$libdir/cmake/VorexDaemonControl/VorexDaemonControl$f.cmake"); done
while IFS= read -r header; do expect_dev+=("./usr/include/${header#./}"); done < <(cd include && find . -name '*.h' | sort)
expect_dev+=("./usr/share/man/man3/libvorex-daemon-control.3.gz")
expect_tool=("./usr/bin/dctl" "./usr/share/man/man1/dctl.1.gz" "./usr/share/man/man5/vorex-dml.5.gz"
    "./usr/share/bash-completion/completions/dctl")
while IFS= read -r schema; do expect_tool+=("./usr/share/vorex/${schema#./}"); done < <(cd tools/schemas && find . -name '*.schema.json' | sort)
check_has() {
    local p=$1
    shift
    for entry in "$@"; do grep -qxF "$entry" "$work/$p.contents" || fail "$p lacks $entry"; done
}
check_has "$runtime" "${expect_runtime[@]}"
check_has "$dev" "${expect_dev[@]}"
check_has "$tool" "${expect_tool[@]}"
grep -v -e "^\./usr/share/doc/" -e "^\./usr/share/lintian/overrides/$runtime\$" "$work/$runtime.contents" |
    grep -v "^$libdir/libvorex-[a-z-]*\.so\.1" &&
    fail "the runtime package holds more than the libraries"
sed 's/ -> .*//' "$work/$dev.contents" "$work/$tool.contents" | grep "\.so\.1" && fail "a shared library outside the runtime package"
sort "$work"/*.contents | sed 's/ -> .*//' | grep -v "^\./usr/share/doc/" | uniq -d | grep . && fail "files in two packages"

echo "-- run paths"
mkdir "$work/unpacked"
for p in "$runtime" "$tool"; do dpkg-deb -x "$(deb "$p")" "$work/unpacked"; done
for f in "$work/unpacked/usr/bin/dctl" "$work/unpacked/$libdir"/*.so.1.*; do
    readelf -d "$f" | grep -E 'R(UN)?PATH' && fail "$f carries a run path in the package"
done

if command -v lintian >/dev/null; then
    echo "-- lintian"
    # Lintian warns that it runs as root; that says nothing of the packages.
    lintian_status=0
    lintian --fail-on error,warning $(for p in "${packages[@]}"; do deb "$p"; done) >"$work/lintian.log" 2>&1 || lintian_status=$?
    if [ $lintian_status -ne 0 ] || grep -q '^[EW]: ' "$work/lintian.log"; then
        cat "$work/lintian.log" >&2
        fail "lintian"
    fi
else
    fail "lintian is not installed (scripts/ensure-deps.sh test installs it)"
fi

# dpkg installs the packages into a root of its own, with its own package
# database: the maintainer scripts and triggers run, and the system's root and
# package database stay as they are. The system's own packages (libc6,
# libstdc++6) are not in that database, hence --force-depends. The ldconfig
# trigger would refresh this machine's cache, so a stand-in takes its place.
install_root=$work/root
mkdir -p "$install_root/var/lib/dpkg/info" "$install_root/var/lib/dpkg/updates" "$work/stub"
touch "$install_root/var/lib/dpkg/status"
printf '#!/bin/sh\nexit 0\n' >"$work/stub/ldconfig"
chmod +x "$work/stub/ldconfig"
pkg_dpkg() {
    PATH="$work/stub:$PATH" dpkg --root="$install_root" --force-script-chrootless --force-depends \
        --force-not-root --log=/dev/null "$@"
}
echo "-- dpkg -i into $install_root"
pkg_dpkg -i $(for p in "${packages[@]}"; do deb "$p"; done) >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i"; }
for p in "${packages[@]}"; do
    status=$(PATH="$work/stub:$PATH" dpkg-query --root="$install_root" -W -f='${Status}' "$p")
    [ "$status" = "install ok installed" ] || fail "dpkg says '$status' of $p"
done
# Nothing the packages build against may point back into this machine's trees.
grep -rlF -e "$source_dir" -e "$build" "$install_root/$libdir/pkgconfig" "$install_root/$libdir/cmake" &&
    fail "files of the packages name the source or build tree"
grep -qx "prefix=/usr" "$install_root/$libdir/pkgconfig/vorex-daemon-control.pc" || fail "the .pc files do not say prefix=/usr"

tests/consumer/consume.sh --tree "$install_root/usr" --sysroot "$install_root"

echo "-- dpkg -r"
pkg_dpkg -r "$tool" "$dev" "$runtime" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -r"; }
left=$(cd "$install_root" && { [ ! -e usr ] || find usr -type f -o -type l; })
[ -z "$left" ] || fail "dpkg -r left files behind: $left"

echo "-- the package tree under a prefix of its own (multiarch library folder)"
tests/consumer/consume.sh --install "$build"
echo "packages ${packages[*]}: all pass"
