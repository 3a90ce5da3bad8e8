#!/usr/bin/env bash
# Sets up and runs every test: installs what the build and the tests need,
# builds with warnings as errors, runs the suite, then builds and runs it
# again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/need-packages.sh cmake make g++ googletest libgtest-dev libbenchmark-dev qt6-base-dev \
    xvfb xauth openbox xdotool xclip x11-utils desktop-file-utils appstream lintian dpkg-dev file gzip
jobs=$(nproc)

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

# The real-X, validator and package tests check what does not change under
# the sanitizers, so that run leaves them out.
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DMORVANE_SANITIZE=ON -DMORVANE_BENCH=OFF \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/sanitize --output-on-failure -j "$jobs" -E '^(window\.real-x|desktop\.)'
