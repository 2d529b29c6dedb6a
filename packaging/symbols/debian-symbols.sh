#!/bin/sh
# Writes the Debian symbols file of libvorex-daemon-control1 from the
# exported-symbol lists beside this script: every name came with 1.0.0.
set -eu
here=$(dirname "$0")
for lib in libvorex-daemon-control libvorex-platform; do
    echo "$lib.so.1 libvorex-daemon-control1 #MINVER#"
    echo "* Build-Depends-Package: libvorex-daemon-control-dev"
    sed 's/.*/ &@Base 1.0.0/' "$here/$lib.symbols"
done
