#!/usr/bin/env bash
# Builds a small separate program (tests/consumer) against an installed core,
# once through its CMake package and once through pkg-config, and runs both on
# addresses; and once below C++20, which must get one clear error. With
# BUILD-DIR, the core is first installed from that build tree into PREFIX;
# without, PREFIX holds a tree made for another prefix (an unpacked package),
# and pkg-config is told where it is.
# Usage: consumer_test.sh PREFIX WORK-DIR [BUILD-DIR]
set -euo pipefail
prefix=$1
work=$2
build=${3:-}
source_dir=$(cd "$(dirname "$0")/consumer" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$work"
mkdir -p "$work"
if [ -n "$build" ]; then
    rm -rf "$prefix"
    cmake --install "$build" --component dev --prefix "$prefix" >"$work/install.log"
fi

check() { # check WHAT PROGRAM
    local got status=0
    got=$("$2" 'page?a=1&b=&c=x%20y' 'page?a=1&flag') || status=$?
    [ "$status" = 1 ] || fail "$1 exited with $status, not 1, for an address without a result"
    [ "$got" = $'page//a/1/c/x+y\nno result: An argument has no "=", so it has no path form.' ] ||
        fail "$1 printed: $got"
    echo "$1: converted as expected"
}

cmake -S "$source_dir" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF >"$work/cmake.log" 2>&1 &&
    cmake --build "$work/cmake" >>"$work/cmake.log" 2>&1 ||
    { cat "$work/cmake.log"; fail "the program does not build through find_package(Morvane)"; }
# The package found is the one under PREFIX, not one installed on this machine.
grep -q "^Morvane_DIR:PATH=$prefix/" "$work/cmake/CMakeCache.txt" ||
    fail "find_package(Morvane) found $(grep Morvane_DIR "$work/cmake/CMakeCache.txt")"
check "find_package(Morvane)" "$work/cmake/consumer"

pc=$(find "$prefix" -name morvane.pc)
[ -n "$pc" ] || fail "no morvane.pc under $prefix"
pkg_config() { PKG_CONFIG_LIBDIR=$(dirname "$pc") pkg-config "$@"; }
if [ -n "$build" ]; then
    [ "$(pkg_config --variable=prefix morvane)" = "$prefix" ] ||
        fail "morvane.pc names the prefix $(pkg_config --variable=prefix morvane), not $prefix"
fi
flags=$(pkg_config --define-variable=prefix="$prefix" --cflags --libs morvane) || fail "pkg-config cannot read $pc"
# The folders as they are, with nothing to resolve.
library=$(find "$prefix" -name libmorvane.a)
[ "$(echo $flags)" = "-I$prefix/include -L$(dirname "$library") -lmorvane" ] ||
    fail "pkg-config gives '$flags' for $library"
# shellcheck disable=SC2086 # the flags are words
c++ -std=c++20 -o "$work/by-pkg-config" "$source_dir/main.cpp" $flags ||
    fail "the program does not build through pkg-config ($flags)"
check "pkg-config morvane" "$work/by-pkg-config"

# Below C++20, the first error is the header's own, which names the standard,
# and the header gives no other.
# shellcheck disable=SC2086
if c++ -std=c++17 -o "$work/c++17" "$source_dir/main.cpp" $flags 2>"$work/c++17.log"; then
    fail "the program builds with -std=c++17"
fi
first=$(grep -m 1 ' error: ' "$work/c++17.log")
inside=$(grep -c 'conversion\.h:[0-9]*:[0-9]*: error: ' "$work/c++17.log")
[[ "$first" == *'conversion.h:'*': error: #error "<morvane/conversion.h> needs C++20 or later'* ]] && [ "$inside" = 1 ] ||
    { cat "$work/c++17.log"; fail "below C++20 the header gives $inside errors, first: $first"; }
echo "below C++20: ${first#*: error: }"
