#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, then configures and builds Corvane in ./build (or $BUILD_DIR).
# DEPS=run installs only what building and running need (see install-deps.sh); the arguments go
# to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh "${DEPS:-test}"
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja "$@"
cmake --build "$build" --parallel
