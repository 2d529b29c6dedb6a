#!/usr/bin/env bash
# Builds the Debian package of a build tree, checks its control data and its
# contents, installs it with dpkg into a temporary root with its own package
# database (the system's root and database stay as they are), builds and runs
# the consumer programs against it, and removes it again.
# usage: scripts/package-test.sh [BUILD_DIR]   (default build/default)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
build=$(cd "${1:-build/default}" && pwd)
version=$(sed -n 's/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=libvorex-daemon-control
deb="$build/${name}_${version}_$(dpkg --print-architecture).deb"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/vorex-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "-- packaging $build"
rm -f "$deb"
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack"; }
[ -f "$deb" ] || fail "cpack made no $deb"

echo "-- control data of $(basename "$deb")"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$name" ] || fail "package name '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "package version '$(field Version)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture '$(field Architecture)'"
{ [ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ]; } || fail "no maintainer or description"
for dep in libc6 libstdc++6; do
    [[ ", $(field Depends)," == *", $dep "* ]] || fail "Depends '$(field Depends)' lacks $dep"
done
dpkg-deb -e "$deb" "$work/control"
for lib in libvorex-daemon-control libvorex-platform; do
    grep -qx "$lib 1 $name (>= $version)" "$work/control/shlibs" || fail "shlibs lacks $lib"
done
grep -qw ldconfig "$work/control/postinst" || fail "postinst does not run ldconfig"

echo "-- contents"
dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' >"$work/contents"
# GNUInstallDirs may have chosen a multiarch folder below /usr/lib.
libdir=$(sed -n "s|^\(\./usr/lib[^ ]*\)/libvorex-daemon-control\.so\.$version\$|\1|p" "$work/contents")
[ -n "$libdir" ] || fail "the package has no libvorex-daemon-control.so.$version"
expect=(
    "./usr/bin/dctl"
    "$libdir/libvorex-daemon-control.so.$version"
    "$libdir/libvorex-daemon-control.so.1 -> libvorex-daemon-control.so.$version"
    "$libdir/libvorex-daemon-control.so -> libvorex-daemon-control.so.1"
    "$libdir/libvorex-platform.so.$version"
    "$libdir/libvorex-platform.so.1 -> libvorex-platform.so.$version"
    "$libdir/libvorex-platform.so -> libvorex-platform.so.1"
    "$libdir/pkgconfig/vorex-daemon-control.pc"
    "$libdir/pkgconfig/vorex-platform.pc"
    "$libdir/cmake/VorexDaemonControl/VorexDaemonControlConfig.cmake"
    "$libdir/cmake/VorexDaemonControl/VorexDaemonControlConfigVersion.cmake"
    "$libdir/cmake/VorexDaemonControl/VorexDaemonControlTargets.cmake"
)
while IFS= read -r header; do expect+=("./usr/include/${header#./}"); done < <(cd include && find . -name '*.h' | sort)
for entry in "${expect[@]}"; do
    grep -qxF "$entry" "$work/contents" || fail "the package lacks $entry"
done
grep -v '^\./usr/' "$work/contents" | grep -v '^\./$' && fail "the package has files outside /usr"

# dpkg installs the package into a root of its own, with its own package
# database: the maintainer scripts run, and the system's root and package
# database stay as they are. The system's own packages (libc6, libstdc++6)
# are not in that database, hence --force-depends. The postinst's ldconfig
# would refresh this machine's cache, so a stand-in takes its place.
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
pkg_dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i"; }
status=$(PATH="$work/stub:$PATH" dpkg-query --root="$install_root" -W -f='${Status}' "$name")
[ "$status" = "install ok installed" ] || fail "dpkg says '$status' of $name"
# Nothing the package builds against may point back into this machine's trees.
grep -rlF -e "$source_dir" -e "$build" "$work/root/$libdir/pkgconfig" "$work/root/$libdir/cmake" &&
    fail "files of the package name the source or build tree"
grep -qx "prefix=/usr" "$work/root/$libdir/pkgconfig/vorex-daemon-control.pc" || fail "the .pc files do not say prefix=/usr"

tests/consumer/consume.sh --tree "$work/root/usr" --sysroot "$work/root"

echo "-- dpkg -r"
pkg_dpkg -r "$name" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -r"; }
left=$(cd "$install_root" && { [ ! -e usr ] || find usr -type f -o -type l; })
[ -z "$left" ] || fail "dpkg -r left files behind: $left"
echo "package $(basename "$deb"): all pass"
