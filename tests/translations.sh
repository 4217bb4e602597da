#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every localization table holds the texts of the English one, each translated.
#   translations.sh TRANSLATIONS_FOLDER
set -euo pipefail
folder=$1
sources() { grep -o '<source>.*</source>' "$1" | sort; }
failures=0
for table in "$folder"/corvane_*.ts; do
  [[ $table == */corvane_en.ts ]] && continue
  if ! diff <(sources "$folder/corvane_en.ts") <(sources "$table") >/dev/null; then
    echo "FAIL: $table does not hold the texts of corvane_en.ts (refresh it with the lupdate target)"
    failures=$((failures + 1))
  fi
  if grep -q 'type="unfinished"' "$table"; then
    echo "FAIL: $table has texts without a translation:"
    grep -B1 'type="unfinished"' "$table" | grep -o '<source>.*</source>'
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
