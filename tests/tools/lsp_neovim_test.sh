#!/usr/bin/env bash
# A real editor: Neovim headless opens a broken definition file with dctl lsp
# as its language server; the diagnostics it shows must be dctl check's.
# Usage: lsp_neovim_test.sh NVIM DCTL SCRIPT
set -euo pipefail
nvim=$1 dctl=$2 script=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/broken.dml
cat >"$file" <<'DML'
<daemon-table>
  <daemon-entry>
    <name>rtmd</name>
    <prodcut>vx480</prodcut>
    <pid>12x</pid>
  </daemon-entry>
  <daemon-entry>
    <name>rtmd</name>
    <binary>sbin/rtmd</binary>
  </daemon-entry>
</daemon-table>
DML
# Nothing of the user's or the machine's Neovim set-up takes part.
HOME=$work XDG_CONFIG_HOME=$work XDG_DATA_HOME=$work XDG_STATE_HOME=$work XDG_CACHE_HOME=$work \
  DCTL=$dctl ROOT=$work FILE=$file OUT=$work/nvim.txt \
  timeout 60 "$nvim" --headless --clean -n -c "luafile $script" </dev/null >/dev/null 2>"$work/nvim.err" || {
  echo "nvim failed:"; cat "$work/nvim.err" "$work/nvim.txt" 2>/dev/null; exit 1; }
"$dctl" check "$file" | sed -n "s|^$file:||p" | sort >"$work/check.txt" || true
sort "$work/nvim.txt" >"$work/nvim.sorted"
if [ ! -s "$work/check.txt" ]; then echo "dctl check found nothing"; exit 1; fi
if ! diff -u "$work/check.txt" "$work/nvim.sorted"; then
  echo "Neovim's diagnostics (+) differ from dctl check's (-)"
  exit 1
fi
echo "Neovim shows dctl check's $(wc -l <"$work/check.txt") diagnostics"
