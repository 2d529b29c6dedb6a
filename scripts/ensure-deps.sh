#!/usr/bin/env bash
# Installs the Debian packages a target needs, only those that are missing.
#   ensure-deps.sh        what building the libraries, dctl and the examples needs (make demo)
#   ensure-deps.sh test   that and what the tests, benchmarks, fuzzing and packages need
set -euo pipefail
packages=(cmake ninja-build g++ make nlohmann-json3-dev)
if [ "${1:-}" = test ]; then
    packages+=(libtsan2 clang libclang-rt-dev libgtest-dev libgmock-dev libbenchmark-dev libexpat1-dev libxml2-dev
        pkgconf valgrind git dpkg-dev file scdoc mandoc groff-base lintian
        python3-jsonschema neovim emacs-nox elpa-eglot)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
