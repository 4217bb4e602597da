#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completion for corvane, against a stand-in corvane that prints fixed records.
#   completion.sh COMPLETION_FILE
set -euo pipefail
completion=$1
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
cat > "$bin/corvane" <<'FAKE'
#!/bin/sh
case "$*" in
browsers) printf 'firefox\tFirefox\nchromium\tChromium\nchromium:Profile 1\tChromium - Work\n' ;;
"site list") printf 'example.com\tfirefox\ndocs.example.org\tchromium\n' ;;
"app list") printf 'org.example.Chat\tChat\tfirefox\n' ;;
*) exit 2 ;;
esac
FAKE
chmod +x "$bin/corvane"
export PATH="$bin:$PATH"
# Rules files to complete: one JSON file, one other file, one folder.
fixtures=$bin/files
mkdir -p "$fixtures/sub"
touch "$fixtures/rules.json" "$fixtures/readme.txt"

# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$completion"

failures=0
# expect "WORDS..." "REPLIES": completes the last word of WORDS.
expect() {
  read -r -a COMP_WORDS <<< "$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _corvane || true
  local got="${COMPREPLY[*]}"
  if [[ $got != "$2" ]]; then
    echo "FAIL: '$1' completed to '$got', expected '$2'"
    failures=$((failures + 1))
  fi
}

expect "corvane " "route browsers default site app check option export import status make-default restore-default --verbose --help --version --"
expect "corvane --v" "--verbose --version"
expect "corvane --verbose ro" "route"
expect "corvane --verbose re" "restore-default"
expect "corvane --verbose status " "--verbose"
expect "corvane --verbose site set " "example.com docs.example.org"
expect "corvane --verbose route https://example.com/ --from " "org.example.Chat"
expect "corvane status " "--verbose"
expect "corvane status --verbose " ""
expect "corvane import --r" "--replace"
expect "corvane import $fixtures/r" "$fixtures/rules.json"
expect "corvane import --replace $fixtures/" "$fixtures/rules.json $fixtures/sub"
expect "corvane export $fixtures/r" "$fixtures/rules.json"
expect "corvane si" "site"
expect "corvane site " "list add set remove"
expect "corvane app re" "remove"
expect "corvane default " "firefox chromium ask"
expect "corvane default firefox " ""
expect "corvane site add docs.example.com " "firefox chromium ask"
expect "corvane site set " "example.com docs.example.org"
expect "corvane site set example.com ch" "chromium"
expect "corvane site remove d" "docs.example.org"
expect "corvane app set " "org.example.Chat"
expect "corvane app set org.example.Chat f" "firefox"
expect "corvane app remove " "org.example.Chat"
expect "corvane route https://example.com/ --f" "--from --from-pid"
expect "corvane route https://example.com/ --from-" "--from-pid"
expect "corvane route https://example.com/ --e" "--explain"
expect "corvane option " "open-unwrapped drop-tracking recent-links ask-key"
expect "corvane option drop-tracking " "on off"
expect "corvane option ask-key " "shift ctrl alt none"
expect "corvane site set example.com a" "ask"
expect "corvane route https://example.com/ --from " "org.example.Chat"
expect "corvane -- " ""
exit $((failures > 0))
