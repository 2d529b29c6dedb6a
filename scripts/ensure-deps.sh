#!/usr/bin/env bash
# Installs the Debian packages a target needs, only those that are missing.
#   ensure-deps.sh        what building the libraries, dctl and the examples needs (make demo)
#   ensure-deps.sh test   that and what the tests, benchmarks, fuzzing and packages need
set -euo pipefail
packages=(cmake ninja-build g++ make nlohmann-json3-dev)
if [ "${1:-}" = test ]; then
    packages+=(libtsan2 clang libclang-rt-dev libgtest-dev libgmock-dev libbenchmark-dev libexpat1-dev libxml2-dev
        pkgconf valgrind git dpkg-dev file scdoc mandoc groff-base lintian
        python3-jsonschema neovim pre-commit)
    # npm (with node) only where no node is installed: Debian's npm would replace another packaging of it.
    command -v npm >/dev/null || packages+=(npm)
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
# The SARIF validator of the tests: an npm package that carries its own binary,
# so once installed it runs without the network.
if [ "${1:-}" = test ] && ! command -v sarif-multitool >/dev/null; then
  echo "installing: @microsoft/sarif-multitool (npm)"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo npm install -g --no-fund --no-audit @microsoft/sarif-multitool@5.7.0
  # Its postinstall step only sets the binary's execute bit; some npm versions hold such steps back.
  $sudo chmod a+x "$(npm root -g)/@microsoft/sarif-multitool/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool"
fi
