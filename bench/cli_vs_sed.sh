#!/usr/bin/env bash
# Times morvane-cli in line mode against a sed one-liner that only drops empty
# arguments, on the same generated file, and prints the ratio.
# Usage: cli_vs_sed.sh PATH-TO-morvane-cli [LINES]
set -euo pipefail
cli=$1
lines=${2:-300000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -v n="$lines" 'BEGIN {
    for (i = 0; i < n; i++)
        printf "https://shop.example.com/item/%d?id=%d&sort=&q=red%%20shoes&page=&f[size]=%d&ref=mail&x=%%2Fa\n", i, i * 7, i % 50
}' >"$work/in"

seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" <"$work/in" >"$work/out"
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}
cli_time=$(seconds "$cli")
sed_time=$(seconds sed -E 's/[^?&]*=(&|$)//g')
printf 'lines: %d (%d bytes)\n' "$lines" "$(stat -c %s "$work/in")"
printf 'morvane-cli: %.3f s\nsed:         %.3f s\n' "$cli_time" "$sed_time"
printf 'sed / morvane-cli: %.1f   target >= 50\n' "$(echo "$sed_time / $cli_time" | bc -l)"
