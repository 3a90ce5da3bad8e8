#!/usr/bin/env bash
# Times morvane-cli in line mode (New Mode and --trim-only), with its default
# number of jobs and with --jobs 1, against cat, the floor for reading and
# writing the same bytes, and against a sed one-liner that only drops empty
# arguments, in the locale users run it in (C.UTF-8). Every command reads the
# same generated file and writes to a file on another filesystem (tmpfs), so
# that cat copies through a read/write loop as the filter does: between files
# of one filesystem it would use copy_file_range, a copy inside the kernel that
# no filter can match. The repetitions are interleaved and the medians compared. Then the peak memory of line mode, by default and with
# --jobs 1, on the whole file and on a hundredth of it.
# Usage: cli_vs_sed.sh PATH-TO-morvane-cli [LINES] [REPETITIONS]
# The outputs go to $MORVANE_BENCH_OUT, by default /dev/shm; the input to $TMPDIR.
set -euo pipefail
cli=$1
lines=${2:-500000}
reps=${3:-5}
work=$(mktemp -d)
out=$(mktemp -d -p "${MORVANE_BENCH_OUT:-/dev/shm}")
trap 'rm -rf "$work" "$out"' EXIT
if [ "$(stat -c %d "$work")" = "$(stat -c %d "$out")" ]; then
    echo "warning: the input and the outputs are on one filesystem, where cat copies inside the kernel" >&2
fi
export LC_ALL=C.UTF-8

# Addresses of the kinds people clean (see the generator).
awk -v n="$lines" -f "$(dirname "$0")/addresses.awk" >"$work/in"
bytes=$(stat -c %s "$work/in")

names=(cat default default-trim jobs-1 jobs-1-trim sed)
run() {
    case $1 in
    cat) cat ;;
    default) "$cli" ;;
    default-trim) "$cli" --trim-only ;;
    jobs-1) "$cli" --jobs 1 ;;
    jobs-1-trim) "$cli" --jobs 1 --trim-only ;;
    sed) sed -E 's/[^?&]*=(&|$)//g' ;;
    esac <"$work/in" >"$out/out.$1" 2>"$out/err.$1"
}

load=$(cut -d " " -f 1-3 /proc/loadavg) # other work on the machine skews the times
declare -A times
for ((r = 0; r <= reps; r++)); do # round 0 warms up
    for name in "${names[@]}"; do
        start=$EPOCHREALTIME
        run "$name" || [ $? = 1 ] # some addresses have no result
        end=$EPOCHREALTIME
        [ "$r" = 0 ] || times[$name]+="$(echo "$end - $start" | bc -l) "
    done
done
[ "$(wc -l <"$out/out.default")" = "$lines" ] || { echo "morvane-cli lost lines"; exit 1; }
for mode in '' -trim; do
    cmp -s "$out/out.default$mode" "$out/out.jobs-1$mode" && cmp -s "$out/err.default$mode" "$out/err.jobs-1$mode" ||
        { echo "the default and --jobs 1 differ${mode:+ in trim-only}"; exit 1; }
done

median() { tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
declare -A med
jobs=$(nproc) # the default: the processors this process may run on
printf 'lines: %d (%d bytes), %d repetitions, medians; the default is %d jobs\n' "$lines" "$bytes" "$reps" "$jobs"
printf 'load average before the run: %s\n' "$load"
for name in "${names[@]}"; do
    med[$name]=$(median "$name")
    printf '  %-12s %8.3f s  %8.1f MB/s\n' "$name" "${med[$name]}" "$(echo "$bytes / ${med[$name]} / 1000000" | bc -l)"
done

# ratio LABEL VALUE TARGET UNIT
ratio() {
    local verdict=missed
    [ "$(echo "$2 >= $3" | bc -l)" = 1 ] && verdict=met
    printf '  %-44s %7.1f%s  target >= %s%s: %s\n' "$1" "$2" "$4" "$3" "$4" "$verdict"
}
echo 'ratios (the targets hold on at least 4 cores):'
percent() { echo "100 * ${med[cat]} / ${med[$1]}" | bc -l; }
ratio 'sed / morvane-cli (time)' "$(echo "${med[sed]} / ${med[default]}" | bc -l)" 100 x
ratio 'morvane-cli throughput / cat'"'"'s' "$(percent default)" 60 %
ratio 'morvane-cli --trim-only throughput / cat'"'"'s' "$(percent default-trim)" 90 %
ratio 'morvane-cli --jobs 1 throughput / cat'"'"'s' "$(percent jobs-1)" 35 %
ratio 'morvane-cli --jobs 1 --trim-only / cat'"'"'s' "$(percent jobs-1-trim)" 60 %

# Line mode holds a few blocks for each job and the longest line, whatever the length.
peak_kb() { /usr/bin/time -f '%M' -o "$work/time" "$cli" "${@:2}" <"$1" >"$out/out.peak" 2>/dev/null || true; tail -n 1 "$work/time"; }
head -n $((lines / 100)) "$work/in" >"$work/small"
for args in '' '--jobs 1'; do
    # shellcheck disable=SC2086 # the arguments are meant to split
    small_kb=$(peak_kb "$work/small" $args)
    # shellcheck disable=SC2086
    all_kb=$(peak_kb "$work/in" $args)
    printf 'peak memory, line mode%s: %d KB for %d lines, %d KB for %d lines' "${args:+, $args}" "$small_kb" \
        $((lines / 100)) "$all_kb" "$lines"
    if [ -z "$args" ]; then
        verdict=missed
        [ "$all_kb" -lt $((64 * 1024)) ] && verdict=met
        printf '  target < 65536 KB: %s' "$verdict"
    fi
    echo
done
