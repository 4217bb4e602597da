#!/usr/bin/env bash
# Installs what is missing, builds Corvane and starts it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >&2
exec ./build/corvane "$@"
