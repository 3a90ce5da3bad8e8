#!/usr/bin/env bash
# Sets up, builds and opens Morvane's window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/need-packages.sh cmake make g++ qt6-base-dev fonts-dejavu-core
cmake -S . -B build/app -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF -DMORVANE_BENCH=OFF >/dev/null
cmake --build build/app -j "$(nproc)" --target morvane morvane-cli
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<'MSG'
Morvane is built, but this session has no display to open its window on.
Run it under a virtual X server instead (Debian packages xvfb and xauth):
    xvfb-run -a build/app/window/morvane
or use the command-line filter:
    build/app/cli/morvane-cli 'page?a=1&b=&c=x%20y'
MSG
    exit 1
fi
exec build/app/window/morvane
