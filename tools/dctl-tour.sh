#!/usr/bin/env bash
# Writes tools/dctl.md: the tour of dctl with the real output of each command.
# Run from anywhere after a build: tools/dctl-tour.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
dctl=${1:-build/default}/tools/dctl
R="--root examples/sysroot"
# Shows the command as typed (words with blanks quoted), then what it prints.
run() {
  local shown="" w
  for w in "$@"; do [[ $w == *" "* ]] && shown+=" '$w'" || shown+=" $w"; done
  echo "\$ dctl$shown"
  "$dctl" "$@" || true
}

{
cat <<'EOF'
# dctl: a short tour

`dctl` shows what the daemon control library makes of the definition files:
the daemon table, one daemon with everything the library derives for it, the
permission table, and a validator for the files themselves. It uses only the
library's public interface and links `libvorex-daemon-control` and
`libvorex-platform` like any other program.

```
dctl [--root PREFIX] [--dir DIR] [--model NUMBER|NAME] [--json] [--quiet] COMMAND [ARGS]
  list [--unsupported]          the daemon table in index order, or the daemons refused for the product
  show NAME|INDEX [--state ...] every attribute of one daemon, and whether it may run in that state
  perms                         the permission table and its masks
  perms encode MASK | decode TEXT | test TEXT MASK
  check [PATH...]               validate definition files (default: those of the tree)
```

`--root` is the install prefix below which the definition directories
(`/usr/lib/dd`, `/opt/lib/dd/`, and the `--dir` override, a path below the prefix
such as `/etc/dd`) lie. Run from the build tree, dctl reads the shipped sample tree
`examples/sysroot`; installed, it reads `/`. A missing prefix, or a `--dir` that is
relative or not there, is a usage error. `list`, `show` and `perms` show the tables
as the library has them, and after them, on standard error, one line for each file
that the library cuts short or cannot read and each daemon tag defined twice
(`show` also says which definition the library keeps); `--quiet` leaves these
lines out, and the exit status stays 0. `--model` picks the
product the table is loaded for (`--model vx960` or `--model 11`). `--json` prints
one JSON document with the same content instead of the text. Exit status: 0 success,
1 problems found (check errors, a failed `perms test`, unmatched names, an unknown
daemon, output that cannot be written), 2 usage error.

The examples below run from the source directory after `make build`, with
`dctl` standing for `build/default/tools/dctl` (`tools/dctl-tour.sh` writes this
page again from the real output).

## The daemon table

```
EOF
run $R list | head -15
echo "..."
echo '```'
cat <<'EOF'

Daemons whose product list leaves out the running product are refused at load:

```
EOF
run $R list --unsupported
echo '```'
cat <<'EOF'

## One daemon

`show` takes a tag, a user-interface name or an index. It prints every field of
the record (the derived defaults included), the products by name, the init
passthru lines, the pid-file path and management-socket name as the library
derives them, and the run-policy answer for the chassis state given with
`--state` (keys: group, protocol-master, protocol-backup, protocol-blank, lcc,
global-chassis, re-master, re-backup, fpc; every key not given is 0):

```
EOF
run $R --state group=5,protocol-master=1 show routing
echo '```'
cat <<'EOF'

## Permissions

```
EOF
run $R perms | head -13
echo "..."
"$dctl" $R perms | sed -n '/^aggregates:/,/^$/{/^$/d;p}'
echo '```'
cat <<'EOF'

Conversions between masks and names (a mask is hex with `0x`, or decimal):

```
EOF
run $R perms encode 0x60
run $R perms decode config,keys,typo
run $R perms test "config interface" 0x840
echo '```'
cat <<'EOF'

## Checking definition files

`check` reads the files with the XML input facility itself and reports each
problem as `file:line:column: error|warning: message`, then a summary; the exit
status is 1 when there is an error. Every message says what the library does with
the input. Without a path it checks the tree in the library's own order, past any
file it cannot read (a directory, a fifo or a dangling link named `*.dml` is one
problem of its own); a definition directory that is not there is a note. Files
given together are checked as one load: names, constants and the table limits
count across them, and a directory stands for its `*.dml` files in the library's
order (`base.dml`, then `fixed.dml`, then the others as the directory lists them).
It reports malformed XML and where reading stops, nesting deeper than the
library reads, closing tags that do not match, unknown elements inside a
`daemon-entry` or `require-entry` (with the nearest known name), and the
elements inside them, or inside any other element of the entry, that the library
reads into the entry all the same; entries inside entries; init lines and
products outside their group, elements outside every entry and per-file defaults
after the first entry; attribute words other than `hidden` and `exclude`,
numbers that are none or do not fit, a relative `<binary>`, names that no
permission list can give, empty help texts and files over 1 MiB; entries without
a name, tags, aliases, permission names, external ids and constants defined
twice (where the product sets of two daemons do not meet, their names do not
clash), unknown product names, external ids that the identifier map does not
hold, daemon constants that the library does not reserve (dctl asks the library
itself, by loading a small probe tree in a child process), pair constants
without `<configure>`, and more than 255 daemons on a product or 64 permissions.

```
EOF
for f in unknown_bad_element duplicate_bad_names product_bad_unknown close_bad_mismatch; do
  run check tests/data/tools/check/$f.dml
done
run $R check
run --root tests/data/tools/mistakes/nested check
run --root tests/data/tools/mistakes/nested list
echo '```'
cat <<'EOF'

The table commands name the damage after their output:

```
EOF
run --root tests/data/tools/damaged show flowd 2>&1 | tail -6
echo '```'
cat <<'EOF'

With `--json`, the same problems come as a list of objects:

```
EOF
run --json check tests/data/tools/check/pair_bad_noconfigure.dml
echo '```'
} > tools/dctl.md
