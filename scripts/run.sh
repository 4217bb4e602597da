#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and running need, builds Corvane (without its tests) and starts it with
# the given arguments. The program is then build/corvane.
set -euo pipefail
cd "$(dirname "$0")/.."
DEPS=run bash scripts/build.sh -DCORVANE_BUILD_TESTS=OFF >&2
exec ./build/corvane "$@"
