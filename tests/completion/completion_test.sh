#!/usr/bin/env bash
# Drives the bash completion of dctl through COMP_WORDS/COMP_CWORD and checks
# what it offers.  usage: completion_test.sh DCTL COMPLETION_SCRIPT SAMPLE_ROOT FIXTURE_TREE
set -uo pipefail
dctl=$1
source "$2"
sample=$3
tree=$4  # not the tree dctl reads by default, so the line's --root must reach dctl
failures=0

# complete LINE...: the words of the line, the last one being completed (the
# line as bash splits it: "--root=X" is "--root" "=" "X"); sets $offered.
complete_line() {
    COMP_WORDS=("$dctl" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _dctl
    offered=$(printf '%s\n' "${COMPREPLY[@]}" | sort -u | tr '\n' ' ')
    offered=${offered% }
}

# expect EXACT|HAS|NONE WORDS -- LINE...
check() {
    local how=$1 want=$2
    shift 3
    complete_line "$@"
    local ok=1 w
    case "$how" in
    EXACT) [ "$offered" = "$want" ] || ok=0 ;;
    HAS) for w in $want; do [[ " $offered " == *" $w "* ]] || ok=0; done ;;
    NONE) for w in $want; do [[ " $offered " == *" $w "* ]] && ok=0; done ;;
    esac
    if [ $ok = 0 ]; then
        echo "FAIL: dctl $* -> [$offered], expected $how [$want]"
        failures=$((failures + 1))
    fi
}

commands=$("$dctl" --complete commands | sort -u | tr '\n' ' ')
check EXACT "${commands% }" -- ""
check EXACT "show" -- sh
check HAS "--root --dir --model --json --help --version" -- --
check NONE "--complete" -- --
check EXACT "--root" -- --ro
check HAS "vx480 vx4000" -- --model vx4
check NONE "vx100" -- --model vx4
check HAS "vx480" -- --model = vx4
# Daemons come from the tree that the line names, by tag or user-interface name.
check EXACT "rtmd" -- --root "$sample" show rt
check HAS "rtmd routing cmdd command-server" -- --root "$sample" show ""
check EXACT "rtmd" -- --root = "$sample" show rt
check EXACT "rtmd" -- --root "$sample" --json show rt
check EXACT "" -- --root "$sample" show rtmd ""
check EXACT "" -- --root /nonexistent/tree show ""
check EXACT "tstalpha-process tstalphad" -- --root "$tree" show tsta
check NONE "rtmd tstbetad tstoverrided" -- --root "$tree" show ""
check HAS "tstbetad" -- --root "$tree" --model vx960 show tst
check HAS "tstbetad" -- --model = vx960 --root "$tree" show tst
check HAS "tstoverrided" -- --root "$tree" --dir /extra show tst
check EXACT "decode encode test" -- --root "$sample" perms ""
# Permission names, also after a comma of a permission text.
check HAS "configure control config" -- --root "$sample" perms decode con
check NONE "admin" -- --root "$sample" perms decode con
check HAS "configure,control configure,config" -- --root "$sample" perms decode configure,con
check HAS "admin" -- --root "$sample" perms test ""
check EXACT "" -- --root "$sample" perms encode ""
# The words really are the tree's: every tag of the table is offered.
tags=$("$dctl" --root "$sample" --json list | grep -o '"tag": *"[^"]*"' | sed 's/.*"\([^"]*\)"$/\1/' | tr '\n' ' ')
[ -n "$tags" ] || { echo "FAIL: no tags from dctl list"; failures=$((failures + 1)); }
check HAS "$tags" -- --root "$sample" show ""
# The reserved and external-id constants are names show takes; a ui-name
# that two daemons share is offered once.
check HAS "DAE_RTMD EXT_DAE_RTMD" -- --root "$sample" show ""
check EXACT "DAE_RTMD" -- --root "$sample" show DAE_RT
dups=$("$dctl" --root "$sample" --complete daemons | sort | uniq -d)
[ -z "$dups" ] || { echo "FAIL: offered twice: $dups"; failures=$((failures + 1)); }
# --state keys, also after a comma, each with its "="; none inside a value.
check EXACT "re-backup= re-master=" -- --root "$sample" --state re
check EXACT "group=5,re-backup= group=5,re-master=" -- --root "$sample" --state group=5,re
check EXACT "" -- --root "$sample" --state group=
check HAS "binary pid_file may_run" -- --root "$sample" show rtmd --field ""
check EXACT "sarif" -- check --format sa
check HAS "mode-protocol-master" -- list --flag mode-pro
check HAS "vx960" -- list --product vx9
# A valued option's value is not the command's argument.
check EXACT "rtmd" -- --root "$sample" show --field binary rt
# Directory names after --root.
check EXACT "$sample/usr" -- --root "$sample/u"

if [ $failures -gt 0 ]; then
    echo "$failures completion case(s) failed"
    exit 1
fi
echo "completion: all pass"
