#!/usr/bin/env bash
# Installs what is missing, builds the programs and runs one of them:
#   scripts/run.sh PROGRAM [ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: scripts/run.sh PROGRAM [ARGS...]" >&2; exit 2; }
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHV_TESTS=ON >/dev/null
prog=$1; shift
cmake --build build/release -j "$(nproc)" --target "$prog"
exec build/release/bin/"$prog" "$@"
