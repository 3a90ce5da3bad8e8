#!/usr/bin/env bash
# A file cut into blocks at line ends and converted by several morvane-cli at
# once (GNU parallel, in order) gives byte for byte what one run gives.
# Usage: cli_shards.sh PATH-TO-morvane-cli [PATH-TO-parallel]
# Exits 77 (skipped) when GNU parallel, Debian package "parallel", is absent.
set -u
cli=$1
parallel=${2:-$(command -v parallel)}
if [ -z "$parallel" ] || [ ! -x "$parallel" ]; then
    echo "skipped: GNU parallel is not installed (Debian package parallel)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# About 10 MB: LF and CRLF endings, lines without a result, a line longer than
# a block of either program (4 MB), and a last line without an ending.
awk 'BEGIN {
    for (x = "x"; length(x) < 3000000;) x = x x
    for (i = 1; i <= 200000; i++) {
        k = i % 7
        if (k == 0) printf "https://shop.example.com/item/%d?id=%d&sort=&q=red%%20shoes&page=\r\n", i, i
        else if (k == 1) printf "https://example.com/about/%d\n", i
        else if (k == 2) printf "https://example.com/login?next=%%2F%d&remember\n", i
        else if (i == 100003) printf "https://example.com/long?v=%s&e=\n", x
        else printf "https://cdn.example.net/img/%d.jpg?w=640&h=&f[x]=%d\n", i, i % 9
    }
    printf "https://example.com/last?a=1&b="
}' >"$work/in"

fail=0
for mode in '' --trim-only; do
    "$cli" $mode <"$work/in" >"$work/one" 2>/dev/null
    one_status=$?
    "$parallel" --will-cite --pipepart -a "$work/in" -k --block 1M -j 4 "$cli" $mode >"$work/shards" 2>/dev/null
    status=$?
    # Every block has lines without a result: parallel counts the blocks.
    [ "$one_status" = 1 ] || { echo "mode '$mode': one run's status $one_status"; fail=1; }
    [ "$status" -ge 1 ] && [ "$status" -le 101 ] || { echo "mode '$mode': parallel's status $status"; fail=1; }
    if cmp -s "$work/one" "$work/shards"; then
        echo "mode '${mode:-New Mode}': $(stat -c %s "$work/in") bytes in 1 MB blocks on 4 workers: identical"
    else
        echo "mode '${mode:-New Mode}': the output differs from one run's:"
        cmp "$work/one" "$work/shards"
        fail=1
    fi
done
exit $fail
