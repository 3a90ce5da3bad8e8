#!/usr/bin/env bash
# Times morvane-cli in line mode (New Mode and --trim-only), with its default
# number of jobs and with --jobs 1, against cat, the floor for reading and
# writing the same bytes, into three sinks:
#   file  a file on another filesystem (tmpfs), so that cat copies through a
#         read/write loop as the filter does: between files of one filesystem
#         it would use copy_file_range, a copy inside the kernel that no filter
#         can match;
#   pipe  a pipe read by cat into /dev/null, as in a pipeline;
#   null  /dev/null, reported with no target: cat into it costs the read alone.
# Then a sed one-liner that only drops empty arguments, in the locale users run
# it in (C.UTF-8), into the file. Every command reads the same generated file.
# The repetitions are interleaved, each round running every command into every
# sink, and the medians compared; the ratios are throughputs against cat's into
# the same sink. Then the peak memory of line mode, by default and with
# --jobs 1, on the whole file and on a hundredth of it.
# Usage: cli_vs_sed.sh PATH-TO-morvane-cli [LINES] [REPETITIONS]
# The outputs go to $MORVANE_BENCH_OUT, by default /dev/shm; the input to
# $TMPDIR. With MORVANE_BENCH_BASELINE set to another build's morvane-cli, its
# default and --jobs 1 run beside, as baseline and baseline-jobs-1.
set -euo pipefail
cli=$1
lines=${2:-500000}
reps=${3:-5}
baseline=${MORVANE_BENCH_BASELINE:-}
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

sinks=(file pipe null)
names=(cat default default-trim jobs-1 jobs-1-trim)
[ -z "$baseline" ] || names+=(baseline baseline-jobs-1)
command_of() {
    case $1 in
    cat) cat ;;
    default) "$cli" ;;
    default-trim) "$cli" --trim-only ;;
    jobs-1) "$cli" --jobs 1 ;;
    jobs-1-trim) "$cli" --jobs 1 --trim-only ;;
    baseline) "$baseline" ;;
    baseline-jobs-1) "$baseline" --jobs 1 ;;
    sed) sed -E 's/[^?&]*=(&|$)//g' ;;
    esac
}
# run SINK NAME: some addresses have no result, which is status 1.
run() {
    case $1 in
    file) command_of "$2" <"$work/in" >"$out/out.$2" 2>"$out/err.$2" || [ $? = 1 ] ;;
    pipe) { command_of "$2" <"$work/in" 2>/dev/null || [ $? = 1 ]; } | cat >/dev/null ;;
    null) command_of "$2" <"$work/in" >/dev/null 2>&1 || [ $? = 1 ] ;;
    esac
}

load=$(cut -d " " -f 1-3 /proc/loadavg) # other work on the machine skews the times
declare -A times
for ((r = 0; r <= reps; r++)); do # round 0 warms up
    for sink in "${sinks[@]}"; do
        for name in "${names[@]}" $([ "$sink" = file ] && echo sed); do
            start=$EPOCHREALTIME
            run "$sink" "$name"
            end=$EPOCHREALTIME
            [ "$r" = 0 ] || times[$sink.$name]+="$(echo "$end - $start" | bc -l) "
        done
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
printf '  %-16s' ''
printf ' %14s' "${sinks[@]}"
echo
for name in "${names[@]}"; do
    printf '  %-16s' "$name"
    for sink in "${sinks[@]}"; do
        med[$sink.$name]=$(median "$sink.$name")
        printf ' %8.3f s %3.0f' "${med[$sink.$name]}" "$(echo "$bytes / ${med[$sink.$name]} / 1000000" | bc -l)"
    done
    echo
done
med[file.sed]=$(median file.sed)
printf '  %-16s %8.3f s into the file\n' sed "${med[file.sed]}"
echo '  (seconds, then MB/s)'

# The share of cat's throughput into each sink, and the target for the file and
# the pipe (the targets hold on at least 4 cores).
declare -A target=([default]=60 [default-trim]=90 [jobs-1]=35 [jobs-1-trim]=60)
echo 'throughput as a share of cat'"'"'s into the same sink:'
printf '  %-16s' ''
printf ' %7s' "${sinks[@]}"
printf '   target (file, pipe)\n'
for name in "${names[@]:1}"; do
    printf '  %-16s' "$name"
    verdict=''
    for sink in "${sinks[@]}"; do
        share=$(echo "100 * ${med[$sink.cat]} / ${med[$sink.$name]}" | bc -l)
        printf ' %6.1f%%' "$share"
        if [ -n "${target[$name]:-}" ] && [ "$sink" != null ]; then
            [ "$(echo "$share >= ${target[$name]}" | bc -l)" = 1 ] && verdict+=" met" || verdict+=" missed"
        fi
    done
    [ -z "${target[$name]:-}" ] || printf '   >= %s%%:%s' "${target[$name]}" "$verdict"
    echo
done
printf '  sed / morvane-cli (time, into the file): %.1fx, target >= 100x\n' \
    "$(echo "${med[file.sed]} / ${med[file.default]}" | bc -l)"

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
