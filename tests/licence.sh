#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file names its licence in its first lines.
#   licence.sh SOURCE_FOLDER
set -euo pipefail
cd "$1"
missing=$(find src tests bench fuzz tools scripts \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \
  -o -name '*.sh' -o -name '*.py' -o -name CMakeLists.txt \) -type f -print |
  cat - <(printf '%s\n' .ci/run bench/link-burst bench/link-latency) | sort | while read -r file; do
  head -n 3 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' || echo "$file"
done)
if [[ -n $missing ]]; then
  echo "FAIL: no SPDX line in:"
  echo "$missing"
  exit 1
fi
