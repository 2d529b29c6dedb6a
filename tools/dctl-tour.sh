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
  for w in "$@"; do [[ $w == *[\ \*\?]* ]] && shown+=" '$w'" || shown+=" $w"; done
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
  list [PATTERN] [--unsupported|--all] [--state ...] [--product NAME] [--flag FLAG]
                                the daemon table in index order, the refused daemons, or both;
                                with --state, whether each may run in that state and why
  show NAME|INDEX [--state ...] [--field F]...
                                every attribute of one daemon, where it is defined, whether it may
                                run in that state and why; or why it is not loaded; or bare values
  cat NAME|INDEX                the entry that defines a daemon, as written, after its file and line
  perms                         the permission table and its masks
  perms encode MASK | decode TEXT | test TEXT MASK
  products                      the products the product service knows
  diff OLD NEW | diff --model A --model B
                                what differs between two trees, or two products of one tree
  files                         the read plan: directories, files in read order, names passed over
  check [PATH...] [--strict] [--format text|json|sarif] [--no-path-checks]
                                validate definition files (default: those of the tree)
  lsp                           a language server for definition files, on standard input and output
  help [COMMAND]                the commands, or one command's synopsis, options and an example
```

`--root` is the install prefix below which the definition directories
(`/usr/lib/dd`, `/opt/lib/dd/`, and the `--dir` override, a path below the prefix
such as `/etc/dd`) lie. Run from the build tree, dctl reads the shipped sample tree
`examples/sysroot`; installed, it reads `/`. A missing prefix, or a `--dir` that is
relative or not there, is a usage error. Every name that dctl takes (a daemon,
`--model`, a `--state` key, a permission, a command) gets the nearest known one
when it is unknown. `list`, `show`, `cat`, `perms` and `files` show the tables
as the library has them, and after them, on standard error, one line for each file
that the library cuts short or cannot read and each daemon tag defined twice
(`show` also says which definition the library keeps); `diff` names the damage
of both trees the same way. `--quiet` leaves these lines out, and the exit
status stays 0. Each line that the library itself logs while it loads comes
there too, at the element that made it log, `--quiet` or not. `--model` picks the
product the table is loaded for (`--model vx960` or `--model 11`). `--json` prints
one JSON document with the same content instead of the text, with a
`"schema_version"`; the JSON Schema of each command's document is in
`tools/schemas/` and installed under `share/vorex/`; the JSON of the table
commands carries the damage as `"tree_damage"`, and a command that gives up
prints an error document (`"error"`: status, kind, message). Exit status: 0
success, 1 problems found (check errors, or warnings with `--strict`, a failed
`perms test`, unmatched names, an unknown daemon, output that cannot be
written), 2 usage error (a second `--model` outside `diff` or a second
`--state` is one).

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

Which daemons may run in a state, all in one table, the refused ones marked:

```
EOF
run --root tests/data/tools/tree --state re-master=1,protocol-master=1 list --all
echo '```'
cat <<'EOF'

`ROW` is the run-policy row that decided and `READ` the state keys it asked,
with their values. A tag pattern (matched against the tag and the
user-interface name), `--product` and `--flag` keep only the daemons they name:

```
EOF
run $R list --flag mode-protocol-master --product vx8000 'r*'
echo '```'
cat <<'EOF'

The products that `--model` takes, by name or number:

```
EOF
run $R products | head -12
echo "..."
echo '```'
cat <<'EOF'

## One daemon

`show` takes a tag, a user-interface name, an index, an external-id name
(`EXT_DAE_RTMD`) or a reserved constant (`DAE_RTMD`). It prints every field of
the record (the derived defaults included), the products by name, the init
passthru lines, the pid-file path and management-socket name as the library
derives them, and the run-policy answer for the chassis state given with
`--state` (keys: group, protocol-master, protocol-backup, protocol-blank, lcc,
global-chassis, re-master, re-backup, fpc; every key not given is 0), and where
the daemon is defined: the file, line and column of the definition the library
keeps, and the other definitions of the same tag:

```
EOF
run $R --state group=5,protocol-master=1 show routing
echo '```'
cat <<'EOF'

With a state in which it may not run, `show` says which row decided and what
each row of the daemon's mode flags needs that the state does not give:

```
EOF
run $R --state protocol-master=1 show routing | sed -n '/^run_policy:/,$p'
echo '```'
cat <<'EOF'

`--field` (which may repeat) prints bare values, one per line, for scripts:

```
EOF
run $R show routing --field binary --field pid_file --field may_run
echo '```'
cat <<'EOF'

`cat` prints the entry that the library keeps, as written, after its file and
line and the per-file defaults that apply to it:

```
EOF
run $R cat routing
echo '```'
cat <<'EOF'

For a daemon that is defined but not loaded on the running product, `show`
says why, where, and what would make it load (exit status 1):

```
EOF
run --root tests/data/tools/tree show tstbetad
run --root tests/data/tools/tree show tstalpahd 2>&1
echo '```'
cat <<'EOF'

## What differs

`diff` compares the tables of two trees (a change under review; `--model`
applies to both) or, with two `--model`, of two products of one tree. Daemons
are matched by tag and permissions by name, never by index; each changed field
comes with both values. The exit status is 0 when the tables are the same, 1
when they differ, 2 on an error (output that cannot be written among them), as
`diff` does:

```
EOF
run diff tests/data/tools/diff/before tests/data/tools/diff/after
run --root tests/data/tools/tree diff --model vx480 --model vx960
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

Conversions between masks and names (a mask is hex with `0x`, or decimal).
`perms test TEXT MASK` answers as the library's `require_is_set` does: granted
when the TEXT names only known permissions and grants every bit of the MASK;
`missing` names the bits of the MASK that the TEXT leaves out:

```
EOF
run $R perms encode 0x60
run $R perms decode config,keys,typo
run $R perms test "config interface" 0x840
echo '```'
cat <<'EOF'

## The read plan

`files` shows what each table's load reads, as the library's own walk meets the
tree: the definition directories, the files in the order they are read with the
daemons or permissions each gives, and each name passed over with the reason
(`shadowed` by the `base.dml` or `fixed.dml` of an earlier directory, `not-dml`,
`hidden`, `not-regular`, `unreadable`, `hook-skipped` by the platform's skip hook;
`fails-load` marks an I/O error, on which the whole load fails):

```
EOF
run --root tests/data/tools/plan files
echo '```'
cat <<'EOF'

## Checking definition files

`check` reads the files with the XML input facility itself and reports each
problem as `file:line:column: error|warning: message`, then a summary; the exit
status is 1 when there is an error. Every message says what the library does with
the input. Without a path it checks the tree in the library's own order, past any
file it cannot read (a directory, a fifo or a dangling link named `*.dml` is one
problem of its own); a definition directory that is not there is a note, and each
file of a definition directory that the loaders pass over is named: "not read: a
base.dml earlier in the list wins", "not read: only names ending in ".dml" are
read". A file or directory of the tree named as a path is checked in its tree, as
the library loads it (a tag that another file defines too is a clash), and only
its own problems are reported. Other files given together are checked as one
load: names, constants and the table limits count across them, and a directory
stands for its `*.dml` files in the library's order (`base.dml`, then
`fixed.dml`, then the others as the directory lists them).
It reports malformed XML and where reading stops, nesting deeper than the
library reads, closing tags that do not match, unknown elements inside a
`daemon-entry` or `require-entry` (with the nearest known name), and the
elements inside them, or inside any other element of the entry, that the library
reads into the entry all the same; entries inside entries; init lines and
products outside their group (with the group the library gives them, the last
one it keeps for the product), elements outside every entry or outside both
tables and per-file defaults after the first entry; attribute words other than
`hidden` and `exclude`, a text or a value given to a flag (`<nohup>0</nohup>`,
`<restart hidden="0"/>`: the library reads only that the element is there), a
blank or tab in a daemon tag or ui-name,
numbers that are none or do not fit, a relative `<binary>`, names that no
permission list can give, empty help texts and files over 1 MiB; entries without
a name, tags, aliases, permission names, external ids and constants defined
twice (where the product sets of two daemons do not meet, their names do not
clash), unknown product names, external ids that the identifier map does not
hold, daemon constants that the library does not reserve (dctl asks the library
itself, by loading a small probe tree in a child process), pair constants
without `<configure>`, and more than 255 daemons on a product or 64 permissions.
With `--root` and the tree checked, it also warns of a daemon binary that is not
there below the root or not an executable file, and of a config path that is
not there; `--no-path-checks` turns this off. Every kind of problem has a stable
id (`DML201`: an unknown element), which the JSON and SARIF forms carry.

```
EOF
for f in unknown_bad_element duplicate_bad_names product_bad_unknown close_bad_mismatch; do
  run check tests/data/tools/check/$f.dml
done
run $R check
run --root tests/data/tools/mistakes/nested check --no-path-checks
run --root tests/data/tools/mistakes/nested list
run --root tests/data/tools/paths check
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
run $R --json check tests/data/tools/check/pair_bad_noconfigure.dml
echo '```'
cat <<'EOF'

## In CI and in an editor

`--strict` makes warnings fail the check too (exit status 1), and says so:

```
EOF
run check --strict tests/data/tools/check/product_bad_unknown.dml
echo '```'
cat <<'EOF'

`--format sarif` prints a SARIF 2.1.0 log for code-scanning dashboards and
editors' SARIF viewers: one run with every kind of problem as a rule (id, name,
description, help), each result at its line and column (in UTF-16 units, as the
run says) in a file named from the root (`ROOT`) or the working directory
(`WORKDIR`), and a fix for every problem that dctl knows how to mend. `make test`
validates it with the SARIF multitool. The README shows a CI step that uploads it; the repository's
`.pre-commit-hooks.yaml` lets the pre-commit framework run `dctl check` (or
`dctl check --strict`) on the staged `*.dml` files. Its first result, here:

```
EOF
echo "\$ dctl check --format sarif tests/data/tools/check/unknown_bad_element.dml"
"$dctl" check --format sarif tests/data/tools/check/unknown_bad_element.dml | python3 -c '
import json, sys
print(json.dumps(json.load(sys.stdin)["runs"][0]["results"][0], indent=2))'
echo '```'
cat <<'EOF'

With `--json`, a command that gives up says so in JSON too:

```
EOF
run --root tests/data/tools/tree --json show tstalpahd 2>/dev/null
echo '```'
} > tools/dctl.md
