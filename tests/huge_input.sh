#!/usr/bin/env bash
# Huge inputs through morvane-cli, with the peak memory they took.
#   whole: one 256 MiB address with 48.8 million arguments, --whole;
#          memory must stay within a small multiple (3x) of the input.
#   lines: 10 million lines; on one thread memory must stay as small as for
#          1,000 lines, on 4 as small as for 100,000 (enough to fill every
#          block in flight), and by default under 64 MiB.
# Usage: huge_input.sh whole|lines PATH-TO-morvane-cli [PATH-TO-GNU-time]
set -eu
mode=$1
cli=$2
gnu_time=${3:-/usr/bin/time}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# measure OUTPUT-FILE ARGS...: runs the filter on $work/in; sets kb to its peak
# memory, and fails unless it exits with 0. It runs in this shell, not in a
# $(...), so that its status and kb reach the caller.
measure() {
    local out=$1 status=0
    shift
    "$gnu_time" -f '%M' -o "$work/time" "$cli" "$@" <"$work/in" >"$out" 2>"$work/err" || status=$?
    [ "$status" = 0 ] || { echo "exit status $status: $(head -c 2000 "$work/err")"; exit 1; }
    kb=$(tail -n 1 "$work/time")
}

case $mode in
whole)
    count=24400000 # "k[]=%20&e=&" is 11 bytes: 256 MiB in all
    { printf 'https://example.com/p?'; yes 'k[]=%20&e=' | head -n $count | tr '\n' '&'; printf 'z=1'; } >"$work/in"
    size=$(stat -c %s "$work/in")
    measure "$work/out" --whole
    want=$({ printf 'https://example.com/p//'; yes 'k-/+' | head -n $count | tr '\n' '/'; printf 'z/1'; } | sha256sum)
    [ "$(sha256sum <"$work/out")" = "$want" ] || { echo "the 256 MB address converted wrongly"; exit 1; }
    ratio=$(echo "scale=2; $kb * 1024 / $size" | bc)
    echo "whole: $size bytes, peak memory $((kb / 1024)) MB, ${ratio}x the input (limit 3x)"
    [ "$(echo "$ratio <= 3" | bc)" = 1 ] || exit 1
    ;;
lines)
    line='https://shop.example.com/item?id=7&sort=&q=red%20shoes&page=&f[size]=42'
    yes "$line" | head -n 1000 >"$work/in"
    measure /dev/null --jobs 1
    small=$kb
    yes "$line" | head -n 100000 >"$work/in"
    measure /dev/null --jobs 4
    small4=$kb
    yes "$line" | head -n 10000000 >"$work/in"
    fail=0
    for jobs in 1 4 default; do
        if [ $jobs = default ]; then measure "$work/out"; else measure "$work/out" --jobs $jobs; fi
        lines=$(wc -l <"$work/out")
        [ "$lines" = 10000000 ] || { echo "jobs $jobs: $lines lines out"; exit 1; }
        [ "$(sort -u "$work/out")" = 'https://shop.example.com/item//id/7/q/red+shoes/f-size/42' ] ||
            { echo "jobs $jobs: lines converted wrongly"; exit 1; }
        case $jobs in
        1) limit=$((small + 1024)) against="1,000 lines: ${small} KB" ;;
        4) limit=$((small4 + 1024)) against="100,000 lines: ${small4} KB" ;;
        *) limit=65536 against="limit 64 MiB" ;;
        esac
        echo "lines, jobs $jobs: 10,000,000 lines ($(stat -c %s "$work/in") bytes), peak memory ${kb} KB; $against"
        [ "$kb" -le "$limit" ] || fail=1
    done
    exit $fail
    ;;
*)
    echo "usage: huge_input.sh whole|lines PATH-TO-morvane-cli [PATH-TO-GNU-time]" >&2
    exit 2
    ;;
esac
