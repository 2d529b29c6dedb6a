#!/usr/bin/env bash
# Real editors edit with dctl lsp: Neovim headless, and Emacs with eglot when
# both are installed, each apply a quick fix, rename a daemon tag across two
# files of a tree (after a refused rename to a name that is taken), and list
# the outline and the tree's symbols; both must see the same.
# Usage: lsp_editors_test.sh DCTL NVIM|- NVIM_SCRIPT EMACS|- EMACS_SCRIPT
set -euo pipefail
dctl=$1 nvim=$2 nvim_script=$3 emacs=$4 emacs_script=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fixture() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/usr/lib/dd"
  cat >"$work/tree/usr/lib/dd/a.dml" <<'DML'
<daemon-table>
  <daemon-entry>
    <name>rtmd</name>
    <ui-name>routing</ui-name>
  </daemon-entry>
  <daemon-entry>
    <name>acsd</name>
  </daemon-entry>
</daemon-table>
DML
  cat >"$work/tree/usr/lib/dd/b.dml" <<'DML'
<definitions>
  <daemon-table>
    <daemon-entry>
      <name>snmpd</name>
      <prodcut>vx480</prodcut>
      <dyndb-commit>rtmd</dyndb-commit>
    </daemon-entry>
  </daemon-table>
  <require-table>
    <require-entry>
      <name>trace</name>
      <alias>tracing</alias>
    </require-entry>
  </require-table>
</definitions>
DML
}

cat >"$work/expected" <<'EOF_EXPECTED'
problem 5:7 [DML201] unknown element <prodcut> in <daemon-entry> is ignored (did you mean "product"?)
action quickfix: Write "product" for "prodcut"
fixed line 5:       <product>vx480</product>
rename to acsd: daemon name "acsd" is already defined at TREE/usr/lib/dd/a.dml:7:5
renamed a.dml:3: <name>rtmd2</name>
renamed b.dml:6: <dyndb-commit>rtmd2</dyndb-commit>
Module daemon-table
  Class snmpd
Module require-table
  Key trace (tracing)
workspace Class acsd a.dml:7
EOF_EXPECTED

status=0
check() {
  local editor=$1
  # The tree's place differs from run to run.
  sed -i "s|$work/tree|TREE|g" "$work/$editor.txt"
  if ! diff -u "$work/expected" "$work/$editor.txt"; then
    echo "$editor saw (+) other than expected (-)"
    status=1
  else
    echo "$editor: quick fix, rename and symbols as expected"
  fi
}

# Nothing of the user's or the machine's editor set-up takes part.
export HOME=$work XDG_CONFIG_HOME=$work XDG_DATA_HOME=$work XDG_STATE_HOME=$work XDG_CACHE_HOME=$work
if [ "$nvim" != - ]; then
  fixture
  DCTL=$dctl ROOT=$work/tree FILE=$work/tree/usr/lib/dd/b.dml OUT=$work/nvim.txt \
    timeout 60 "$nvim" --headless --clean -n -c "luafile $nvim_script" </dev/null >/dev/null 2>"$work/nvim.err" || {
    echo "nvim failed:"; cat "$work/nvim.err" "$work/nvim.txt" 2>/dev/null; exit 1; }
  check nvim
fi
if [ "$emacs" != - ]; then
  fixture
  DCTL=$dctl ROOT=$work/tree FILE=$work/tree/usr/lib/dd/b.dml OUT=$work/emacs.txt \
    timeout 60 "$emacs" -Q --batch -l "$emacs_script" </dev/null >"$work/emacs.err" 2>&1 || {
    echo "emacs failed:"; cat "$work/emacs.err" "$work/emacs.txt" 2>/dev/null; exit 1; }
  check emacs
fi
exit $status
