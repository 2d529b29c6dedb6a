#!/usr/bin/env bash
# Installs the Debian packages a target needs, only those that are missing.
#   ensure-deps.sh        what building the libraries, dctl and the examples needs (make demo)
#   ensure-deps.sh test   that and what the tests, benchmarks, fuzzing and packages need
# apt's own output goes to a log that is shown only when a step fails.
set -euo pipefail
packages=(cmake ninja-build g++ make nlohmann-json3-dev)
# Installed without their recommendations: diffoscope-minimal's would bring a
# desktop's worth of comparers, and it only explains a failed comparison.
bare=()
if [ "${1:-}" = test ]; then
    packages+=(libtsan2 clang libclang-rt-dev libgtest-dev libgmock-dev libbenchmark-dev libexpat1-dev libxml2-dev
        pkgconf valgrind git dpkg-dev debhelper bash-completion faketime file scdoc mandoc groff-base man-db
        lintian python3-jsonschema neovim emacs-nox elpa-eglot)
    bare+=(diffoscope-minimal)
fi
missing() {
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
    done
}
mapfile -t missing_packages < <(missing "${packages[@]}")
mapfile -t missing_bare < <(missing "${bare[@]}")
[ ${#missing_packages[@]} -gt 0 ] || [ ${#missing_bare[@]} -gt 0 ] || exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
log=$(mktemp "${TMPDIR:-/tmp}/ensure-deps.XXXXXX.log")
apt() {
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=300 -o Dpkg::Use-Pty=0 "$@" >>"$log" 2>&1 ||
        { tail -n 40 "$log" >&2; echo "apt-get $1 failed (the whole log: $log)" >&2; exit 1; }
}
echo "-- apt-get update"
apt update
if [ ${#missing_packages[@]} -gt 0 ]; then
    echo "-- installing ${missing_packages[*]}"
    apt install "${missing_packages[@]}"
fi
if [ ${#missing_bare[@]} -gt 0 ]; then
    echo "-- installing ${missing_bare[*]} (without recommendations)"
    apt install --no-install-recommends "${missing_bare[@]}"
fi
echo "-- $(grep -c '^Setting up ' "$log" || true) packages set up"
rm -f "$log"
