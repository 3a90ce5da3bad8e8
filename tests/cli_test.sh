#!/usr/bin/env bash
# morvane-cli from the outside: one case per run, named by the first argument.
# Usage: cli_test.sh CASE PATH-TO-morvane-cli
set -u
case_name=$1
cli=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run STDIN-BYTES ARGS...: runs the filter; leaves out, err and status.
run() {
    local input=$1
    shift
    printf '%b' "$input" >"$work/in"
    "$cli" "$@" <"$work/in" >"$work/out" 2>"$work/err"
    status=$?
}

# expect STDOUT-BYTES STATUS [STDERR-PATTERN]
expect() {
    printf '%b' "$1" >"$work/want"
    local ok=1
    if ! cmp -s "$work/want" "$work/out"; then
        echo "stdout differs; want:"; od -c "$work/want" | head -20; echo "got:"; od -c "$work/out" | head -20
        ok=0
    fi
    if [ "$status" != "$2" ]; then
        echo "exit status $status, want $2"
        ok=0
    fi
    if [ $# -ge 3 ] && ! grep -q -E -e "$3" "$work/err"; then
        echo "stderr does not match '$3':"; cat "$work/err"
        ok=0
    fi
    if [ $# -lt 3 ] && [ -s "$work/err" ]; then
        echo "unexpected stderr:"; cat "$work/err"
        ok=0
    fi
    [ "$ok" = 1 ] || exit 1
}

case $case_name in
lines-mixed)
    # An input without a result keeps its line, empty, and sets status 1.
    run 'page?a=1&b=\nnope\npage?c=%20&d=\n'
    expect 'page//a/1\n\npage//c/+\n' 1 '^morvane-cli: line 2: no result: .+'
    ;;
lines-all-converted)
    run 'page?a=1&b=\np?x=[1]\n' --trim-only
    expect 'page?a=1\np?x=[1]\n' 0
    ;;
lines-crlf-kept)
    # CR before LF is the line ending; a lone CR is ordinary text.
    run 'page?a=1&b=\r\np?x=\r&y=2\n'
    expect 'page//a/1\r\np//x/\r/y/2\n' 0
    ;;
lines-last-without-newline)
    run 'p?a=1\np?b=2&c='
    expect 'p//a/1\np//b/2' 0
    ;;
lines-empty-input)
    run ''
    expect '' 0
    ;;
whole-line-breaks-inside)
    # One input across lines: the second "?" cuts the first argument short.
    run 'p?a=1\nq?b=2&c=' --whole --trim-only
    expect 'p?a=1\nq' 0
    ;;
whole-no-result)
    run 'page?a=' --whole
    expect '' 1 '^morvane-cli: standard input: no result: '
    run '' --whole
    expect '' 1 '^morvane-cli: standard input: no result: There is no address to convert\.$'
    ;;
arguments)
    run '' 'page?a=1&b=' 'nope' 'p?c=%2F'
    expect 'page//a/1\n\np//c/-percent-2F\n' 1 '^morvane-cli: argument 2: no result: '
    ;;
bytes-not-utf8)
    run 'p\xff?k\x80=\xc3&e=\x00&v=\xfe\n'
    expect 'p\xff//k\x80/\xc3/e/\x00/v/\xfe\n' 0
    ;;
write-error)
    "$cli" 'page?a=1' >/dev/full 2>"$work/err"
    status=$?
    : >"$work/out"
    expect '' 2 '^morvane-cli: write error: No space left on device'
    ;;
reader-gone)
    # Closing the pipe early ends the filter without a word.
    yes 'page?a=1&b=' | head -n 200000 | "$cli" 2>"$work/err" | head -n 1 >"$work/out"
    status=0
    expect 'page//a/1\n' 0
    ;;
nul-bytes)
    # NUL is an ordinary byte: it neither ends a line nor an argument.
    run 'p?a=\x00&b=&\x00=1\n'
    expect 'p//a/\x00/\x00/1\n' 0
    ;;
cr-only-endings)
    # Without LF the whole input is one line, its CRs ordinary bytes.
    run 'p?a=1\rq?b=\r' --trim-only
    expect 'p?a=1\rq' 0
    ;;
line-100MB)
    # One line of 100 MB, about 25 million arguments, is converted whole.
    { printf 'p?'; yes 'a=1&b=&' | head -n 14300000 | tr -d '\n'; printf 'z=1\n'; } >"$work/in"
    "$cli" <"$work/in" 2>"$work/err" | sha256sum >"$work/got"
    status=${PIPESTATUS[0]}
    { printf 'p//'; yes 'a/1/' | head -n 14300000 | tr -d '\n'; printf 'z/1\n'; } | sha256sum >"$work/want"
    cmp -s "$work/got" "$work/want" || { echo "the 100 MB line converted wrongly"; exit 1; }
    [ "$status" = 0 ] && [ ! -s "$work/err" ] || { echo "status $status: $(cat "$work/err")"; exit 1; }
    ;;
stdout-closed)
    "$cli" 'page?a=1' >&- 2>"$work/err"
    status=$?
    : >"$work/out"
    expect '' 2 '^morvane-cli: write error: Bad file descriptor'
    ;;
stdin-unreadable)
    "$cli" <"$work" >"$work/out" 2>"$work/err"
    status=$?
    expect '' 2 '^morvane-cli: read error: Is a directory'
    "$cli" --whole <"$work" >"$work/out" 2>"$work/err"
    status=$?
    expect '' 2 '^morvane-cli: read error: Is a directory'
    ;;
usage)
    run '' --frobnicate
    expect '' 2 "unknown option '--frobnicate'"
    run '' --whole 'page?a=1'
    expect '' 2 'takes no ADDRESS'
    run '' --help
    grep -q '^Usage: morvane-cli' "$work/out" && [ "$status" = 0 ] || { echo "--help"; exit 1; }
    run '' --version
    grep -q -E '^morvane-cli [0-9]+\.[0-9]+\.[0-9]+$' "$work/out" && [ "$status" = 0 ] || { echo "--version"; exit 1; }
    ;;
*)
    echo "no such case: $case_name"
    exit 2
    ;;
esac
