#!/usr/bin/env bash
# Sets up and runs every test: installs what the build and the tests need,
# then runs these stages, each through its preset in CMakePresets.json:
#   1. release:  an optimised build with warnings as errors, the whole suite;
#   2. sanitize: AddressSanitizer and UndefinedBehaviorSanitizer, the suite
#                without the tests labelled display, desktop, package, huge and web;
#   3. tsan:     ThreadSanitizer, the filter's tests (label cli), so that a data
#                race among its threads fails;
#   4. fuzz:     the fuzz targets built with clang, each run for a bounded time;
#   5. analysis: clang-format, clang-tidy and cppcheck on the project's code.
# After each of the first four, a check (scripts/leftovers.sh) names and ends
# any process the stage's tests left running, and fails the stage if there is
# one. A failed stage does not stop the later ones; the summary names it and the
# script exits with 1. Parallelism follows CMAKE_BUILD_PARALLEL_LEVEL and
# CTEST_PARALLEL_LEVEL (default: every core).
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/need-packages.sh cmake make g++ googletest libgtest-dev libbenchmark-dev qt6-base-dev qt6-base-private-dev qt6-gtk-platformtheme fonts-dejavu-core \
    xvfb xauth openbox xdotool xclip x11-utils orca python3-pyatspi at-spi2-core dbus-daemon libglib2.0-bin \
    dconf-gsettings-backend bsdutils tesseract-ocr tesseract-ocr-eng imagemagick desktop-file-utils appstream lintian dpkg-dev file gzip pkgconf parallel \
    time bc clang libclang-rt-14-dev clang-tidy clang-format cppcheck \
    weston qt6-wayland qt6-translations-l10n gnome-themes-extra speech-dispatcher speech-dispatcher-audio-plugins libao4 \
    procps python3-dev pybind11-dev python3-pybind11 python3-pytest python3-dask python3-distributed python3-pandas \
    clang-19 lld-19 wasi-libc libc++-19-dev-wasm32 libc++abi-19-dev-wasm32 libclang-rt-19-dev-wasm32 \
    chromium chromium-driver python3-selenium nodejs || exit 1
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

failed=()
# stage NAME COMMAND...: runs one stage and notes whether it passed.
stage() {
    local name=$1
    shift
    printf '\n=== %s: %s\n' "$name" "$*"
    if "$@"; then
        printf '=== %s: passed\n' "$name"
    else
        printf '=== %s: FAILED\n' "$name"
        failed+=("$name")
    fi
}

# tests PRESET: the preset's workflow, then the check that its tests left
# nothing running.
tests() {
    local passed=0
    cmake --workflow --preset "$1" || passed=1
    bash scripts/leftovers.sh "build/$1" || passed=1
    return $passed
}

stage release tests release
stage sanitize tests sanitize
stage tsan tests tsan
stage fuzz tests fuzz
stage analysis bash scripts/analyse.sh build/release build/fuzz

echo
if [ ${#failed[@]} -ne 0 ]; then
    printf 'FAILED stages: %s\n' "$(IFS=,; echo "${failed[*]}" | sed 's/,/, /g')"
    exit 1
fi
echo "every stage passed"
