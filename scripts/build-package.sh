#!/usr/bin/env bash
# Builds the Debian packages (debian/) with dpkg-buildpackage -us -uc: the
# source package, libvorex-daemon-control1, libvorex-daemon-control-dev, dctl
# and their -dbgsym packages. dpkg-buildpackage works in the tree it is given and
# writes beside it, so it gets a copy of the sources in OUT/FOLDER and the
# packages land in OUT; the checkout itself stays as it is.
# usage: scripts/build-package.sh [JOBS [OUT [FOLDER]]]
#        (default: all cores, build/package, libvorex-daemon-control-VERSION)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc 2>/dev/null || echo 2)}
out=${2:-build/package}
version=$(dpkg-parsechangelog -S Version)
folder=${3:-libvorex-daemon-control-$version}
src=$out/$folder

rm -rf "$out"
mkdir -p "$src"
# What the source package would leave out anyway (debian/source/options).
tar -c --exclude=./.git --exclude=./build --exclude=./fuzz/corpus-work . | tar -x -C "$src"
log=$out/dpkg-buildpackage.log
echo "-- dpkg-buildpackage in $src (log: $log)"
(cd "$src" && dpkg-buildpackage -us -uc -j"$jobs") >"$log" 2>&1 || { tail -n 60 "$log" >&2; exit 1; }
ls "$out"/*.changes "$out"/*.dsc "$out"/*.deb
