#!/usr/bin/env bash
# Installs the core from a build tree into a folder of its own, then builds a
# small separate program against it, once through the CMake package and once
# through pkg-config, and runs both on an address.
# Usage: consumer_test.sh BUILD-DIR WORK-DIR
set -euo pipefail
build=$1
work=$2
source_dir=$(cd "$(dirname "$0")/consumer" && pwd)
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --component dev --prefix "$work/prefix" >"$work/install.log"

check() { # check WHAT PROGRAM
    local got
    got=$("$2" 'page?a=1&b=&c=x%20y' 'page?a=1&flag') && { echo "FAIL: $1 exited 0 for an address without a result"; exit 1; }
    [ "$got" = $'page//a/1/c/x+y\nno result: An argument has no "=", so it has no path form.' ] ||
        { echo "FAIL: $1 printed:"; printf '%s\n' "$got"; exit 1; }
    echo "$1: converted as expected"
}

cmake -S "$source_dir" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/cmake.log"
cmake --build "$work/cmake" >>"$work/cmake.log"
check "find_package(Morvane)" "$work/cmake/consumer"

pc_dir=$(dirname "$(find "$work/prefix" -name morvane.pc)")
flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs morvane)
# shellcheck disable=SC2086 # the flags are words
c++ -std=c++20 -o "$work/pkg-config-consumer" "$source_dir/main.cpp" $flags
check "pkg-config morvane" "$work/pkg-config-consumer"
