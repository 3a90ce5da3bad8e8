#!/usr/bin/env bash
# Sets up, builds and runs Morvane on an example address.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/need-packages.sh cmake make g++
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF -DMORVANE_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target morvane-cli
echo 'page?a=1&b=&c=x%20y' | build/release/cli/morvane-cli
