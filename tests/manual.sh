#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual page formats without groff's warnings and names every command `corvane --help`
# lists, with the same arguments.
#   manual.sh MANUAL_PAGE CORVANE
set -euo pipefail
manual=$1
corvane=$2

warnings=$(man --warnings -l "$manual" 2>&1 >/dev/null || true)
if [[ -n $warnings ]]; then
  echo "FAIL: groff warns about $manual:"
  echo "$warnings"
  exit 1
fi

rendered=$(MANWIDTH=200 man -l "$manual" 2>/dev/null | col -b | tr -s ' ')
failures=0
# The usage lines of --help: two spaces, the command, two or more spaces, its description.
while IFS= read -r usage; do
  if ! grep -qF -- "$usage" <<< "$rendered"; then
    echo "FAIL: the manual page has no \"$usage\""
    failures=$((failures + 1))
  fi
done < <("$corvane" --help | sed -n 's/^  \([a-z][^ ].*[^ ]\)   *[a-z].*$/\1/p' | sed 's/  */ /g')
# Every link option and value the option command's description names, as the page writes it.
while IFS= read -r word; do
  if ! grep -qwF -- "$word" <<< "$rendered"; then
    echo "FAIL: the manual page does not name the link option or value \"$word\""
    failures=$((failures + 1))
  fi
done < <("$corvane" --help | sed -n '/^  option /,/^  [a-z]/p' | sed '$d' | sed 's/^  option [^ ]* [^ ]*//' |
  grep -oE '[a-z]+(-[a-z]+)*' | grep -vxE 'show|or|set|a|link|option')
exit $((failures > 0))
