#!/usr/bin/env bash
# Names the processes that the tests of a build tree left running, ends each
# by its id, and fails if there was one. A test's process is one whose
# TMPDIR, HOME or XDG_RUNTIME_DIR lies inside the tree: CTest gives every test
# the tree's scratch folder as TMPDIR, the window tests give theirs a home in
# it, and whatever a test starts inherits them, even a program that leaves
# its parent (speech-dispatcher) or ignores SIGTERM (Orca). A user's own
# programs have none of them there, so they are never touched.
# Usage: leftovers.sh BUILD-DIR
set -uo pipefail
build=$(realpath "$1")

# left: the ids of the tree's processes, this script's own excepted.
left() {
    local entry variable
    for entry in /proc/[0-9]*; do
        [ "${entry#/proc/}" = "$$" ] && continue
        {
            while IFS= read -r -d '' variable; do
                case $variable in
                TMPDIR="$build"/* | HOME="$build"/* | XDG_RUNTIME_DIR="$build"/*)
                    echo "${entry#/proc/}"
                    break
                    ;;
                esac
            done <"$entry/environ"
        } 2>/dev/null
    done
}

found=$(left)
[ -z "$found" ] && exit 0
echo "FAIL: the tests in $build left these processes running:"
ps -o pid=,ppid=,args= -p "$(echo $found | tr ' ' ,)"
# shellcheck disable=SC2086 # one id a word
kill $found 2>/dev/null
# A moment to end on SIGTERM; whatever is left then is killed.
for _ in {1..20}; do
    [ -z "$(left)" ] && break
    sleep 0.1
done
remaining=$(left)
# shellcheck disable=SC2086
[ -z "$remaining" ] || kill -KILL $remaining 2>/dev/null
# SIGKILL ends a process once the kernel gets to it, which on a busy machine
# may take a while: wait for that, however long, so that each is gone when
# this says so.
while [ -n "$(left)" ]; do
    sleep 0.05
done
echo "ended them: $(echo $found)"
exit 1
