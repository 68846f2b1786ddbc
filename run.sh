#!/usr/bin/env bash
# Sets everything up, builds the game and runs it: ./run.sh [vantor options]
set -euo pipefail
cd "$(dirname "$0")"
scripts/bootstrap
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOR_BUILD_TESTS=OFF -DVANTOR_BUILD_BENCH=OFF > /dev/null
cmake --build build --target vantor
exec build/vantor "$@"
