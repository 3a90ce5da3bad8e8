#!/usr/bin/env bash
# Sets up, builds and opens Morvane's window. The build in build/app is whole,
# so that `cmake --install build/app` and, in build/app, `cpack -G DEB` work
# right after this.
set -euo pipefail
cd "$(dirname "$0")/.."
# cpack fills the packages' Depends through dpkg-shlibdeps (dpkg-dev), which reads the programs with file.
bash scripts/need-packages.sh cmake make g++ qt6-base-dev fonts-dejavu-core gzip dpkg-dev file
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --preset app >/dev/null
cmake --build --preset app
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
