#!/usr/bin/env bash
# Static analysis of the project's own code: the house format, clang-tidy
# (checks in .clang-tidy) and cppcheck, each with no findings.
# Usage: analyse.sh BUILD-DIR [FUZZ-BUILD-DIR]   (folders with compile_commands.json)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
fuzz_build=${2:-}
folders=(conversion posix cli window python web tests bench fuzz)
mapfile -t sources < <(find "${folders[@]}" -name '*.cpp' -o -name '*.h' | sort)

echo "clang-format: ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}"

# tidy DB FILE...: clang-tidy on each file, in parallel; quiet unless it finds something.
tidy() {
    local db=$1
    shift
    printf '%s\n' "$@" | xargs -P "$(nproc)" -I{} sh -c \
        'out=$(clang-tidy -p "$0" --quiet "{}" 2>&1) || { printf "%s\n" "$out" | grep -v "warnings generated"; exit 1; }' "$db"
}
mapfile -t units < <(find conversion cli window python tests bench -name '*.cpp' | sort)
echo "clang-tidy: ${#units[@]} files"
tidy "$build" "${units[@]}"
if [ -n "$fuzz_build" ]; then
    mapfile -t fuzzers < <(find fuzz -name '*.cpp' | sort)
    echo "clang-tidy: ${#fuzzers[@]} fuzz targets"
    tidy "$fuzz_build" "${fuzzers[@]}"
fi

echo "cppcheck"
cppcheck --enable=warning,performance,portability,style --std=c++20 --language=c++ --error-exitcode=1 \
    --inline-suppr --quiet --suppress=missingIncludeSystem \
    --library=googletest --library=qt --library=scripts/cppcheck-gtest.cfg \
    -I conversion -I tests -I tests/oracle -I window "${folders[@]}"
echo "static analysis: no findings"
