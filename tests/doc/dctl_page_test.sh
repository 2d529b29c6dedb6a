#!/usr/bin/env bash
# dctl(1) and dctl --help tell the same: the same commands with the same
# arguments, the same options with the same values, every --state key and
# every exit status. Driven by what dctl prints, so a new command or option
# fails here until the page has it.
# usage: dctl_page_test.sh DCTL PAGE_SOURCE
set -uo pipefail
dctl=$1 page=$2
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

help=$("$dctl" --help) || { echo "FAIL: dctl --help"; exit 1; }

# The lines of a help block: "commands:" or "options:" up to the next blank line.
help_block() { awk -v head="$1" '$0 == head { on = 1; next } /^$/ { on = 0 } on' <<<"$help"; }
# The term lines of a page section: "*word* ..." at the start of a line, markup
# and escapes taken out, blanks folded.
page_terms() {
    sed -n "/^# $1\$/,/^# /p" "$page" | grep '^\*' | sed 's/\\\(.\)/\1/g; s/[*_]//g; s/  */ /g; s/ *$//'
}
fold() { sed 's/^ *//; s/  */ /g; s/ *$//'; }

# Commands: "  name usage" in the help, "*name* usage" in the page.
help_commands=$(help_block "commands:" | grep '^  [^ ]' | fold | sort)
page_commands=$(page_terms COMMANDS | sort)
[ -n "$help_commands" ] || fail "no commands in dctl --help"
diff <(echo "$help_commands") <(echo "$page_commands") >/dev/null ||
    fail "the commands differ (< dctl --help, > dctl(1)):"$'\n'"$(diff <(echo "$help_commands") <(echo "$page_commands") | grep '^[<>]')"

# Options: "  --name VALUE   help" in the help, "*--name* _VALUE_" in the page
# (a term may name a short form after a comma).
help_options=$(help_block "options:" | grep '^  -' | sed 's/^  \(-[^ ]*\)\( [^ ][^ ]*\)\{0,1\} .*/\1\2/' | fold | sort)
page_options=$(page_terms OPTIONS | sed 's/, -.*//' | sort)
[ -n "$help_options" ] || fail "no options in dctl --help"
diff <(echo "$help_options") <(echo "$page_options") >/dev/null ||
    fail "the options differ (< dctl --help, > dctl(1)):"$'\n'"$(diff <(echo "$help_options") <(echo "$page_options") | grep '^[<>]')"

# The --state keys, each in the page's --state entry.
keys=$(sed -n 's/^--state keys: //p' <<<"$help" | tr -d ' ' | tr ',' ' ')
[ -n "$keys" ] || fail "no --state keys in dctl --help"
state_entry=$(sed -n '/^\*--state\*/,/^$/p' "$page")
for key in $keys; do
    grep -qF "*$key*" <<<"$state_entry" || fail "--state key $key is not in the page's --state entry"
done

# Exit statuses: each number of the help's line is a term of EXIT STATUS, and back.
help_status=$(sed -n 's/^exit status: //p' <<<"$help" | grep -o '\b[0-9]\b' | sort -u)
page_status=$(page_terms "EXIT STATUS" | sort -u)
[ -n "$help_status" ] || fail "no exit status in dctl --help"
[ "$help_status" = "$page_status" ] || fail "exit statuses: help [$(echo $help_status)], page [$(echo $page_status)]"

if [ $failures -gt 0 ]; then
    echo "$failures difference(s) between dctl(1) and dctl --help"
    exit 1
fi
echo "dctl(1) agrees with dctl --help"
