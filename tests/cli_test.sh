#!/usr/bin/env bash
# morvane-cli from the outside: one case per run, named by the first argument.
# Usage: cli_test.sh CASE PATH-TO-morvane-cli
# tests/CMakeLists.txt makes a test of each case below. The cases where memory
# runs out, under a limit on the address space, are labelled huge: the
# sanitizers reserve more than any such limit, so there they skip (status 77).
set -u
case_name=$1
cli=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The sentence for each reason an input has no result, in the order the
# reasons are declared.
reasons=(EmptyInput NoQuestionMark NothingSurvives ArgumentWithoutEquals EmptyArgument)
declare -A sentence=(
    [EmptyInput]='There is no address to convert.'
    [NoQuestionMark]='No arguments: there is no "?" before the first "&" or the end.'
    [NothingSurvives]='Every argument ends in "=", so none is left.'
    [ArgumentWithoutEquals]='An argument has no "=", so it has no path form.'
    [EmptyArgument]='An argument is empty, so it has no path form.'
)
# The same sentences when the input is at hand to name its argument, for the
# inputs of the reasons case.
declare -A named=(
    [NothingSurvives]='Every argument has an empty value, so none is left.'
    [ArgumentWithoutEquals]='Argument 2 ("flag") has no "=", so it has no path form.'
    [EmptyArgument]='Argument 2 is empty (as in "&&"), so it has no path form.'
)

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

# expect_stderr FILE: standard error is exactly FILE's bytes.
expect_stderr() {
    cmp -s "$1" "$work/err" || { echo "stderr differs:"; diff "$1" "$work/err" | head -20; exit 1; }
}

# limited KB ARGS...: runs the filter with its address space limited to KB
# kilobytes (and its threads' stacks to $stack_kb, when set), from standard
# input; leaves out, err and status. A filter built with a sanitizer, which
# reserves far more than any such limit, is skipped.
limited() {
    local kb=$1
    shift
    if grep -q -a -E '__[at]san_init' "$cli"; then
        echo "skipped: the filter is built with a sanitizer"
        exit 77
    fi
    (
        ulimit -v "$kb" 2>/dev/null || exit 77
        [ -z "${stack_kb:-}" ] || ulimit -s "$stack_kb" 2>/dev/null || exit 77
        exec "$cli" "$@"
    ) >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" != 77 ] || { echo "skipped: ulimit -v $kb or -s ${stack_kb:-} is refused here"; exit 77; }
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
    expect 'page//a/1\n\np//c/-percent-2F\n' 1 '^morvane-cli: address 2: no result: '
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
    # So in line mode and whole mode, whose output goes out in blocks.
    for mode in '' --whole; do
        printf 'page?a=1\n' | "$cli" $mode >/dev/full 2>"$work/err"
        status=$?
        expect '' 2 '^morvane-cli: write error: No space left on device'
    done
    ;;
help-write-error)
    # --help and --version fail on a full or closed standard output as a
    # conversion does.
    for option in --help -h --version; do
        for to in full closed; do
            if [ $to = full ]; then
                "$cli" $option >/dev/full 2>"$work/err"
                status=$?
                printf 'morvane-cli: write error: No space left on device\n' >"$work/want-err"
            else
                "$cli" $option >&- 2>"$work/err"
                status=$?
                printf 'morvane-cli: write error: Bad file descriptor\n' >"$work/want-err"
            fi
            [ "$status" = 2 ] || { echo "$option to a $to output: status $status"; exit 1; }
            expect_stderr "$work/want-err"
        done
    done
    ;;
reader-gone)
    # Closing the pipe early ends the filter without a word: SIGPIPE ends it
    # (status 141), or it had written everything (0). So it does when the
    # parent ignores SIGPIPE, and with an address too long for one block.
    # So on one thread and on several.
    for jobs in 1 3; do
        for ignore in no yes; do
            for long in no yes; do
                (
                    [ "$ignore" = yes ] && trap '' PIPE
                    awk -v long=$long 'BEGIN {
                        x = "1"
                        if (long == "yes") for (x = "x"; length(x) < 300000;) x = x x
                        for (i = 0; i < (long == "yes" ? 50 : 200000); i++) print "page?a=" x "&b="
                    }' 2>/dev/null | "$cli" --jobs $jobs 2>"$work/err" | head -c 10 >"$work/out"
                    exit "${PIPESTATUS[1]}"
                )
                status=$?
                [ "$status" = 0 ] || [ "$status" = 141 ] ||
                    { echo "jobs $jobs, SIGPIPE ignored: $ignore, long: $long: status $status"; exit 1; }
                status=0
                if [ "$long" = yes ]; then expect 'page//a/xx' 0; else expect 'page//a/1\n' 0; fi
            done
        done
    done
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
closed-descriptors)
    # A closed standard input is a read error in every mode and on any number
    # of jobs, also beside a closed standard output or error; and no result or
    # message goes anywhere but where it belongs, however the descriptors stand.
    bad='Bad file descriptor'
    # closed REDIRECTIONS WANT-STATUS WANT-STDOUT WANT-STDERR ARGS...
    closed() {
        local redirections=$1 want_status=$2 want_out=$3 want_err=$4
        shift 4
        : >"$work/out" && : >"$work/err"
        status=0
        # Each REDIRECTION closes its descriptor; the others go to the files.
        eval '"$cli" "$@" <"$work/in" >"$work/out" 2>"$work/err" '"$redirections" || status=$?
        printf '%b' "$want_out" >"$work/want"
        printf '%b' "$want_err" >"$work/want-err"
        cmp -s "$work/want" "$work/out" && cmp -s "$work/want-err" "$work/err" && [ "$status" = "$want_status" ] ||
            { echo "with $redirections, $*: status $status, stdout '$(cat "$work/out")', stderr '$(cat "$work/err")'"; exit 1; }
    }
    printf 'p?a=1&b=\nnope\n' >"$work/in"
    for jobs in 1 3; do
        for args in '' --whole 'a?b=1 -' --trim-only; do
            out=''
            [ "$args" = 'a?b=1 -' ] && out='a//b/1\n'
            closed '<&-' 2 "$out" "morvane-cli: read error: $bad\n" $args --jobs $jobs
            closed '<&- 2>&-' 2 "$out" '' $args --jobs $jobs
        done
        closed '<&- >&-' 2 '' "morvane-cli: read error: $bad\n" --jobs $jobs
        closed '<&- >&- 2>&-' 2 '' '' --jobs $jobs
        closed '>&-' 2 '' "morvane-cli: write error: $bad\n" --jobs $jobs
        closed '>&-' 2 '' "morvane-cli: write error: $bad\n" --whole --jobs $jobs
        closed '>&- 2>&-' 2 '' '' --jobs $jobs
        closed '2>&-' 1 'p//a/1\n\n' '' --jobs $jobs
        closed '2>&-' 1 '\n' '' nope --jobs $jobs
    done
    ;;
memory-line) # ctest: LABELS huge SKIP_RETURN_CODE 77
    # Memory that runs out in line mode ends the filter with one message that
    # names the line, status 2: the lines before it are written whole, and
    # nothing of it. So whether it runs out reading a line of 1 GiB (a sparse
    # file, so that it takes no room on disk) or converting one of 100 MB
    # whose result is 3.7 times as long (from a pipe).
    lines='p?a=1&b=\nnope\n'
    printf "$lines"'p?c=2\n' >"$work/in" && truncate -s 1G "$work/in"
    for jobs in 1 3; do
        limited 400000 --jobs $jobs <"$work/in"
        expect 'p//a/1\n\np//c/2\n' 2 . && printf 'morvane-cli: line 2: no result: %s\nmorvane-cli: line 4: out of memory\n' \
            "${sentence[NoQuestionMark]}" >"$work/want-err" && expect_stderr "$work/want-err"
        limited 400000 --jobs $jobs < <(printf "$lines"'p?x='; yes '%2F' | head -n 33000000 | tr -d '\n'; printf '\nq?z=1\n')
        expect 'p//a/1\n\n' 2 . && printf 'morvane-cli: line 2: no result: %s\nmorvane-cli: line 3: out of memory\n' \
            "${sentence[NoQuestionMark]}" >"$work/want-err" && expect_stderr "$work/want-err"
    done
    ;;
memory-whole) # ctest: LABELS huge SKIP_RETURN_CODE 77
    # So with --whole, which names standard input: a sparse file of 1 GiB, as
    # much from a pipe, and 100 MB whose result is 3.7 times as long.
    truncate -s 1G "$work/in"
    printf 'morvane-cli: standard input: out of memory\n' >"$work/want-err"
    limited 400000 --whole <"$work/in"
    expect '' 2 . && expect_stderr "$work/want-err"
    limited 400000 --whole --trim-only < <(head -c 1G "$work/in")
    expect '' 2 . && expect_stderr "$work/want-err"
    limited 400000 --whole < <(printf 'p?x='; yes '%2F' | head -n 33000000 | tr -d '\n')
    expect '' 2 . && expect_stderr "$work/want-err"
    ;;
memory-threads) # ctest: LABELS huge SKIP_RETURN_CODE 77
    # Threads that cannot start, their stacks being larger than the memory
    # left, leave fewer workers, or none: the output is that of one thread.
    awk 'BEGIN { for (i = 1; i <= 20000; i++) print (i % 7 ? "p?a=" i "&b=" : "nope") }' >"$work/in"
    "$cli" --jobs 1 <"$work/in" >"$work/out.1" 2>"$work/err.1"
    for jobs in 2 1024; do
        for stack in 8192 1000000; do
            stack_kb=$stack limited 400000 --jobs $jobs <"$work/in"
            cmp -s "$work/out.1" "$work/out" && cmp -s "$work/err.1" "$work/err" && [ "$status" = 1 ] ||
                { echo "jobs $jobs, stack $stack KB: status $status, $(head -c 300 "$work/err")"; exit 1; }
        done
    done
    ;;
stdin-unreadable)
    "$cli" <"$work" >"$work/out" 2>"$work/err"
    status=$?
    expect '' 2 '^morvane-cli: read error: Is a directory'
    "$cli" --whole <"$work" >"$work/out" 2>"$work/err"
    status=$?
    expect '' 2 '^morvane-cli: read error: Is a directory'
    ;;
reasons)
    # Each reason's own sentence, as the line, argument and whole forms give
    # it: a filter that names another reason than the conversion found fails.
    inputs=('' 'nope' 'page?a=&b=' 'page?a=1&flag' 'page?a=1&&b=2') # in the order of reasons
    : >"$work/want-err"
    for i in "${!inputs[@]}"; do
        printf '%s\n' "${inputs[i]}"
        printf 'morvane-cli: line %d: no result: %s\n' $((i + 1)) "${named[${reasons[i]}]:-${sentence[${reasons[i]}]}}" >>"$work/want-err"
    done >"$work/lines"
    # A blank line is no address but a blank line, passed through quietly.
    run "$(cat "$work/lines")\n"
    tail -n +2 "$work/want-err" >"$work/want-lines"
    expect '\n\n\n\n\n' 1 . && expect_stderr "$work/want-lines"
    "$cli" "${inputs[@]}" >"$work/out" 2>"$work/err"
    status=$?
    sed 's/: line /: address /' "$work/want-err" >"$work/want-args"
    expect '\n\n\n\n\n' 1 . && expect_stderr "$work/want-args"
    for i in "${!inputs[@]}"; do
        printf '%s' "${inputs[i]}" >"$work/in"
        "$cli" --whole <"$work/in" >"$work/out" 2>"$work/err"
        status=$?
        printf 'morvane-cli: standard input: no result: %s\n' "${sentence[${reasons[i]}]}" >"$work/want-whole"
        expect '' 1 . && expect_stderr "$work/want-whole"
    done
    ;;
file-argument)
    # An ADDRESS that names a file, and so has no result, is told how files are read.
    printf 'page?a=1&b=\n' >"$work/urls.txt"
    "$cli" "$work/urls.txt" 'page?a=1' "$work/no-such-file" >"$work/out" 2>"$work/err"
    status=$?
    cat >"$work/want-err" <<END
morvane-cli: address 1: no result: ${sentence[NoQuestionMark]}
morvane-cli: address 1: $work/urls.txt is a file; files are read from standard input: morvane-cli < $work/urls.txt
morvane-cli: address 3: no result: ${sentence[NoQuestionMark]}
END
    expect '\npage//a/1\n\n' 1 . && expect_stderr "$work/want-err"
    # A file whose name is an address with a result is only an address.
    : >"$work/p?a=1"
    "$cli" "$work/p?a=1" >"$work/out" 2>"$work/err"
    status=$?
    expect "$work/p//a/1\n" 0
    ;;
stdin-dash)
    # "-" is standard input in line mode, in its place among the ADDRESS
    # arguments; a last line without ending gets one when a result follows.
    run 'p?a=1&b=\r\nnope\np?c=2' 'x?y=1' - 'z?w=&v=2'
    expect 'x//y/1\np//a/1\r\n\np//c/2\nz//v/2\n' 1 '^morvane-cli: line 2: no result: '
    grep -q '^morvane-cli: argument' "$work/err" && { echo "a line of standard input was named as an argument"; exit 1; }
    run 'p?a=1&b=\r\nnope\np?c=2' -
    expect 'p//a/1\r\n\np//c/2' 1 '^morvane-cli: line 2: no result: '
    run 'p?a=1\n' -- -
    expect 'p//a/1\n' 0
    run 'p?a=1\nq?b=2' --whole -
    expect 'p//a/1\nq' 0
    run '' --whole - -
    expect '' 2 'takes no ADDRESS'
    ;;
line-numbers)
    # Messages name the right line across blocks and around lines longer than a block.
    awk 'BEGIN {
        for (x = "x"; length(x) < 600000;) x = x x
        for (i = 1; i <= 300000; i++) {
            if (i % 997 == 0) print "nope"
            else if (i % 50000 == 1) print "p?a=" x "&b="
            else print "p?a=" i "&b="
        }
    }' >"$work/in"
    "$cli" <"$work/in" >"$work/out" 2>"$work/err"
    status=$?
    awk '{ sub(/\?a=/, "//a/"); sub(/&b=$/, ""); sub(/^nope$/, ""); print }' "$work/in" >"$work/want-out"
    cmp -s "$work/out" "$work/want-out" || { echo "results differ"; cmp "$work/out" "$work/want-out"; exit 1; }
    awk -v why="${sentence[NoQuestionMark]}" 'BEGIN { for (i = 997; i <= 300000; i += 997)
        printf "morvane-cli: line %d: no result: %s\n", i, why }' >"$work/want-err"
    [ "$status" = 1 ] || { echo "status $status"; exit 1; }
    expect_stderr "$work/want-err"
    ;;
block-boundaries)
    # A line ending (CR, LF or both) at every place around the sizes a
    # reader might use for its blocks, read from a file and from a pipe that
    # hands over odd-sized pieces.
    for power in 16 17 18 19 20; do
        for shift in -2 -1 0 1; do
            cr=$(((1 << power) + shift))
            x=$(head -c $((cr - 7)) /dev/zero | tr '\0' x)
            printf 'p?k=%s&e=\r\nq?b=2&c=\nr?z=1' "$x" >"$work/in"
            printf 'p//k/%s\r\nq//b/2\nr//z/1' "$x" >"$work/want"
            for via in file pipe; do
                if [ $via = file ]; then
                    "$cli" <"$work/in" >"$work/out" 2>"$work/err"
                    status=$?
                else
                    dd if="$work/in" bs=4093 status=none | "$cli" >"$work/out" 2>"$work/err"
                    status=${PIPESTATUS[1]}
                fi
                cmp -s "$work/want" "$work/out" && [ "$status" = 0 ] && [ ! -s "$work/err" ] ||
                    { echo "CR at byte $cr, via $via: status $status, $(cmp "$work/want" "$work/out")"; exit 1; }
            done
        done
    done
    ;;
interactive)
    # A line is answered while standard input is still open, as at a terminal,
    # on one thread and on several.
    for jobs in 1 4; do
        coproc filter { "$cli" --jobs $jobs 2>&1; echo "status $?"; }
        for pair in 'page?a=1&b=|page//a/1' 'nope|' 'q?x=%20|q//x/+'; do
            printf '%s\n' "${pair%%|*}" >&"${filter[1]}"
            IFS= read -r answer <&"${filter[0]}" || { echo "jobs $jobs: no answer to ${pair%%|*}"; exit 1; }
            [ "$answer" = "${pair#*|}" ] || { echo "jobs $jobs: got '$answer' for ${pair%%|*}"; exit 1; }
            if [ "${pair%%|*}" = nope ]; then
                IFS= read -r answer <&"${filter[0]}"
                [[ $answer == 'morvane-cli: line 2: no result: '* ]] || { echo "got '$answer' for nope"; exit 1; }
            fi
        done
        input=${filter[1]}
        exec {input}>&-
        IFS= read -r answer <&"${filter[0]}"
        [ "$answer" = 'status 1' ] || { echo "jobs $jobs, at the end: '$answer'"; exit 1; }
        wait "$filter_PID" 2>/dev/null
    done
    ;;
docs-agree)
    # The usage text, the manual page and the filter's manual in docs/ name the
    # same options, and every example in the manual page gives what it shows.
    source_dir=$(cd "$(dirname "$0")/.." && pwd)
    man_text=$(sed 's/\\-/-/g' "$source_dir/packaging/morvane-cli.1.in")
    doc=$(cat "$source_dir/docs/filter.md")
    "$cli" --help >"$work/help"
    help_options=$(grep -E '^  -' "$work/help" | grep -o -E -- '--?[a-z][a-z-]*' | sort -u)
    man_options=$(grep -A1 '^\.TP' <<<"$man_text" | grep -E '^\.B' | grep -o -E -- '--?[a-z][a-z-]*' | sort -u)
    doc_options=$(grep -o -E -- '`--?[a-z][a-z-]*' <<<"$doc" | tr -d '`' | sort -u)
    [ -n "$help_options" ] || { echo "no options found in --help"; exit 1; }
    for option in $help_options; do
        grep -q -E -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$man_text" || { echo "$option is not in the manual page"; exit 1; }
        grep -q -E -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$doc" || { echo "$option is not in docs/filter.md"; exit 1; }
    done
    for option in $man_options $doc_options; do
        grep -q -E -- "(^|[^a-z-])$option([^a-z-]|$)" "$work/help" || { echo "$option is not in --help"; exit 1; }
    done
    synopsis=$(head -n 1 "$work/help" | sed 's/^Usage: //')
    grep -q -F -- "$synopsis" <<<"$doc" || { echo "the synopsis in docs/filter.md is not '$synopsis'"; exit 1; }
    man_synopsis=$(LC_ALL=C MANWIDTH=200 man -l "$source_dir/packaging/morvane-cli.1.in" 2>/dev/null | col -b |
        sed -n '/^SYNOPSIS/{n;p}' | sed 's/^ *//')
    [ "$man_synopsis" = "$synopsis" ] || { echo "the manual page's synopsis is '$man_synopsis'"; exit 1; }
    # The window's page tells what its status line says and how to reach every note.
    for words in '^\.SS The status line' 'Dropped 1 empty argument; kept 2\.' 'Shift\+F1'; do
        grep -q -E -- "$words" "$source_dir/packaging/morvane.1.in" || { echo "morvane(1) lacks '$words'"; exit 1; }
    done
    # A source that man -l shows with a placeholder in it is named as a template.
    for page in "$source_dir"/packaging/*.[1-8]; do
        [ -e "$page" ] || continue
        ! grep -q '@[A-Z_]*@' "$page" || { echo "$page holds a placeholder but is not named .in"; exit 1; }
    done
    # Examples: each "$ COMMAND" line between .EX and .EE, then its output.
    sed -n '/^\.SH EXAMPLES/,/^\.SH /p' "$source_dir/packaging/morvane-cli.1.in" | sed -n '/^\.EX/,/^\.EE/p' |
        grep -v -E '^\.E[XE]' | sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\e/\\/g' |
        awk -v dir="$work" '/^\$ / { n++; sub(/^\$ /, ""); print > (dir "/ex." n ".cmd"); printf "" > (dir "/ex." n ".want"); next }
                            n { print > (dir "/ex." n ".want") }'
    [ -e "$work/ex.1.cmd" ] || { echo "the manual page has no examples"; exit 1; }
    mkdir "$work/bin" && ln -s "$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")" "$work/bin/morvane-cli"
    for example in "$work"/ex.*.cmd; do
        if grep -q '^parallel ' "$example" && ! command -v parallel >/dev/null; then
            echo "skipping an example: GNU parallel (Debian package parallel) is not installed"
            continue
        fi
        (cd "$work" && PATH="$work/bin:$PATH" bash -c "$(cat "$example")" >"$work/got" 2>&1)
        cmp -s "$work/got" "${example%.cmd}.want" ||
            { echo "example: $(cat "$example")"; diff "${example%.cmd}.want" "$work/got"; exit 1; }
    done
    ;;
keep)
    # --keep writes an input without a result as it is, says nothing, and
    # leaves the status 0, in every form of input.
    run 'https://example.com/\np?a=1&b=\np?a=1&flag\r\np?a=1&\np?a=&b=\n' --keep
    expect 'https://example.com/\np//a/1\np?a=1&flag\r\np?a=1&\np?a=&b=\n' 0
    run 'nope\np?a=1&flag' -k --trim-only
    expect 'nope\np?a=1&flag' 0
    run '' -k 'nope' 'p?a=1&b='
    expect 'nope\np//a/1\n' 0
    run 'p?a=' -k --whole
    expect 'p?a=' 0
    ;;
notes)
    # --notes tells what an input loses beside its empty arguments, one line
    # for each; an input that loses only empty arguments gets none, and
    # without --notes nothing more is said.
    printf '%s\n' 'login?next=/cart?id=5&ref=' 'p?a=1&b=&c=' 'p?a=x=y&b=' 'p?a=1#top' 'p?a=1 ' 'p?a=1&flag' >"$work/lines"
    run "$(cat "$work/lines")\n" --notes
    expect 'login//next//cart\np//a/1\np//a/x\np//a/1#top\np//a/1 \n\n' 1 .
    cat >"$work/want-err" <<'END'
morvane-cli: line 1: note: Argument 1 loses "?id=5" behind a second "?".
morvane-cli: line 3: note: Argument 1 loses "=y" behind a second "=".
morvane-cli: line 4: note: Argument 1 carries the fragment "#top" along.
morvane-cli: line 5: note: The space at the end is part of the last argument.
morvane-cli: line 6: no result: Argument 2 ("flag") has no "=", so it has no path form.
END
    expect_stderr "$work/want-err"
    run "$(cat "$work/lines")\n"
    grep -q note "$work/err" && { echo "a note without --notes: $(cat "$work/err")"; exit 1; }
    run 'p?a=x=y\n' --notes --trim-only
    expect 'p?a=x=y\n' 0
    ;;
trailing-amp)
    # A trailing "&" has no path form because its argument is empty, and the
    # message says so.
    run 'p?a=1&\n'
    expect '\n' 1 '^morvane-cli: line 1: no result: The empty argument after the last "&" has no path form\.$'
    ;;
jobs-same)
    # Standard output, standard error and the status are those of one thread,
    # whatever the number of jobs, from a file and from a pipe that hands over
    # odd-sized pieces: LF and CRLF, empty lines, lines without a result or
    # with notes, lines longer than a block, and a last line without an ending.
    awk 'BEGIN {
        for (x = "x"; length(x) < 400000;) x = x x
        for (i = 1; i <= 60000; i++) {
            k = i % 9
            if (i % 20000 == 7) printf "p?v=%s&e=\r\n", x
            else if (k == 0) printf "https://shop.example.com/item/%d?id=%d&sort=&f%%5Bsize%%5D=%d\r\n", i, i, i % 50
            else if (k == 1) printf "https://example.com/about/%d\n", i
            else if (k == 2) printf "login?next=/cart?id=%d&ref=\n", i
            else if (k == 3) printf "\n"
            else if (k == 4) printf "p?a=%d&flag\n", i
            else if (k == 5) printf "p?a=x=%d&b=#top\n", i
            else printf "https://cdn.example.net/img/%d.jpg?w=640&h=&f[x]=%d\n", i, i % 9
        }
        printf "https://example.com/last?a=1&b="
    }' >"$work/in"
    for options in '' --trim-only --keep --notes '--notes --trim-only'; do
        "$cli" --jobs 1 $options <"$work/in" >"$work/out.1" 2>"$work/err.1"
        want=$?
        [ -s "$work/out.1" ] || { echo "'$options': no output"; exit 1; }
        for jobs in default 2 5; do
            args=$options
            [ $jobs = default ] || args="$args --jobs $jobs"
            for via in file pipe; do
                if [ $via = file ]; then
                    "$cli" $args <"$work/in" >"$work/out" 2>"$work/err"
                    status=$?
                else
                    dd if="$work/in" bs=4093 status=none | "$cli" $args >"$work/out" 2>"$work/err"
                    status=${PIPESTATUS[1]}
                fi
                cmp -s "$work/out.1" "$work/out" && cmp -s "$work/err.1" "$work/err" && [ "$status" = "$want" ] ||
                    { echo "'$args' via $via: status $status, want $want; $(cmp "$work/out.1" "$work/out"; cmp "$work/err.1" "$work/err")"; exit 1; }
            done
        done
    done
    ;;
jobs-write-error)
    # A failed write ends the filter with status 2 at once, on any number of
    # jobs: with input that never ends, and with a reader waiting at an open,
    # silent pipe. A filter that waited for its input to end would never end
    # here, which the test's timeout reports.
    for jobs in 1 3; do
        status=0
        "$cli" --jobs $jobs < <(yes 'p?a=1&b=') >/dev/full 2>"$work/err" || status=$?
        : >"$work/out"
        expect '' 2 '^morvane-cli: write error: No space left on device$'
        [ "$(wc -l <"$work/err")" = 1 ] || { echo "jobs $jobs: $(cat "$work/err")"; exit 1; }
        rm -f "$work/fifo" && mkfifo "$work/fifo"
        # The writer keeps the pipe open until the filter has ended.
        { printf 'p?a=1\n'; exec sleep infinity; } >"$work/fifo" &
        writer=$!
        status=0
        "$cli" --jobs $jobs <"$work/fifo" >/dev/full 2>"$work/err" || status=$?
        kill "$writer"
        wait "$writer" 2>/dev/null
        expect '' 2 '^morvane-cli: write error: No space left on device$'
    done
    ;;
jobs-default)
    # By default the filter converts on as many threads as the processors it
    # may run on: the workers, each reading a block in turn and converting it,
    # and the thread that writes their blocks in order; or a single thread.
    # Counted while it waits for a second line: every thread has started
    # before the first block is written.
    threads_for() { # CPU-LIST: leaves threads, the filter's threads while it waits
        coproc filter { exec taskset -c "$1" "$cli"; }
        printf 'p?a=1\n' >&"${filter[1]}"
        IFS= read -r answer <&"${filter[0]}" || { echo "no answer on CPUs $1"; exit 1; }
        threads=$(awk '/^Threads:/ { print $2 }' "/proc/$filter_PID/status")
        input=${filter[1]}
        exec {input}>&-
        wait "$filter_PID"
    }
    allowed=() # the CPUs this test may run on
    for range in $(taskset -c -p $$ | sed 's/.*: //' | tr ',' ' '); do
        for ((cpu = ${range%-*}; cpu <= ${range#*-}; cpu++)); do allowed+=("$cpu"); done
    done
    threads_for "${allowed[0]}"
    [ "$threads" = 1 ] || { echo "on one CPU: $threads threads, want 1"; exit 1; }
    if [ ${#allowed[@]} -ge 2 ]; then
        threads_for "${allowed[0]},${allowed[1]}"
        # 2 workers and the thread that writes; ThreadSanitizer adds one of its own.
        [ "$threads" -ge 3 ] && [ "$threads" -le 4 ] ||
            { echo "on two CPUs: $threads threads, want 3 (2 workers, the one that writes)"; exit 1; }
    fi
    ;;
usage)
    # Unknown options as GNU tools word them, quoted as typed, and the help's hint.
    try_help="Try 'morvane-cli --help' for more information."
    for typed in --bogus --bogus=1; do
        run '' "$typed" 'p?a=1'
        expect '' 2 .
        printf "morvane-cli: unrecognized option '%s'\n%s\n" "$typed" "$try_help" >"$work/want-err"
        expect_stderr "$work/want-err"
    done
    run '' -kx 'p?a=1'
    expect '' 2 .
    printf "morvane-cli: invalid option -- 'x'\n%s\n" "$try_help" >"$work/want-err"
    expect_stderr "$work/want-err"
    run '' --whole 'page?a=1'
    expect '' 2 'takes no ADDRESS'
    run '' --help
    grep -q '^Usage: morvane-cli' "$work/out" && [ "$status" = 0 ] || { echo "--help"; exit 1; }
    mv "$work/out" "$work/help"
    run '' -h
    cmp -s "$work/out" "$work/help" && [ "$status" = 0 ] || { echo "-h is not --help"; exit 1; }
    for jobs in 0 1025 x ''; do
        run '' --jobs "$jobs"
        expect '' 2 "^morvane-cli: --jobs takes a number from 1 to 1024, not '$jobs'$"
    done
    run '' --jobs
    expect '' 2 "^morvane-cli: option '--jobs' needs a number from 1 to 1024$"
    run '' -j
    expect '' 2 "^morvane-cli: option '-j' needs a number from 1 to 1024$"
    # Short options combine and long ones may be shortened, as getopt_long takes them.
    run '' -kj2 nope
    expect 'nope\n' 0
    run '' --not --tr 'p?a=1?x&b='
    expect 'p?a=1\n' 0 '^morvane-cli: address 1: note: Argument 1 loses "\?x" behind a second "\?"\.$'
    run '' --notes=1
    expect '' 2 "^morvane-cli: option '--notes' doesn't allow an argument$"
    run '' --version
    grep -q -E '^morvane-cli [0-9]+\.[0-9]+\.[0-9]+$' "$work/out" && [ "$status" = 0 ] || { echo "--version"; exit 1; }
    ;;
*)
    echo "no such case: $case_name"
    exit 2
    ;;
esac
