#!/usr/bin/env bash
# Sets up and runs every test: installs what the build and the tests need,
# then
#   1. builds with warnings as errors and runs the whole suite;
#   2. builds again under AddressSanitizer and UndefinedBehaviorSanitizer and
#      runs the suite again;
#   3. builds the fuzz targets with clang and runs each for a bounded time;
#   4. runs the static analysis (format, clang-tidy, cppcheck).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/need-packages.sh cmake make g++ googletest libgtest-dev libbenchmark-dev qt6-base-dev qt6-base-private-dev qt6-gtk-platformtheme fonts-dejavu-core \
    xvfb xauth openbox xdotool xclip x11-utils desktop-file-utils appstream lintian dpkg-dev file gzip \
    time bc clang libclang-rt-14-dev clang-tidy clang-format cppcheck
jobs=$(nproc)

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

# The real-X, validator, package and huge-input tests check what the
# sanitizers do not change, so this run leaves them out.
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DMORVANE_SANITIZE=ON -DMORVANE_BENCH=OFF \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/sanitize --output-on-failure -j "$jobs" -E '^(window\.real-x|desktop\.|huge\.)'

CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_SANITIZE=ON \
    -DMORVANE_FUZZ=ON -DMORVANE_FUZZ_SECONDS=20 -DMORVANE_WINDOW=OFF -DMORVANE_TESTS=OFF -DMORVANE_BENCH=OFF \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build build/fuzz -j "$jobs"

bash scripts/analyse.sh build/release build/fuzz

ctest --test-dir build/fuzz --output-on-failure -j 3
