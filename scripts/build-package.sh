#!/usr/bin/env bash
# Builds the Debian packages in build/package: configured for /usr (the
# libraries in the multiarch folder) with Debian's build flags, then CPack.
# usage: scripts/build-package.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc 2>/dev/null || echo 2)}
build=build/package
if [ ! -f "$build/CMakeCache.txt" ]; then
    # CMake reads the flags from the environment when it first configures a tree;
    # it has no CPPFLAGS, so the preprocessor's go with the compilers'.
    eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
    export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
fi
cmake --preset package >/dev/null
cmake --build --preset package -j "$jobs"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
ls "$build"/*.deb
