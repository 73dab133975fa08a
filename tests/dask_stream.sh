#!/bin/bash
# The stream on a Dask cluster: examples/dask-stream, on a local cluster of
# two worker processes on 127.0.0.1, converts 100,000 lines in ten blocks
# or more, refused ones among them, in a zone given only to its tasks, just
# as one process does; and a program that cannot run on the workers fails
# the run rather than yield empty answers.
#
#   dask_stream.sh DATETOSECS SECSTODATE SCRATCH
set -uo pipefail
datetosecs=$1 secstodate=$2 scratch=$3
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c 'import dask.bytes, distributed' 2>/dev/null ||
	{ echo "no dask and distributed for /usr/bin/python3: skipped"; exit 77; }
rm -rf "$scratch"
mkdir -p "$scratch"
awk -v dates="$scratch/dates" -v counts="$scratch/counts" -f "$here/lines.awk" </dev/null
zone='<-0330>3:30<-0230>,M3.2.0,M11.1.0'
status=0
fail() { echo "$*"; status=1; }
# With no TZ of their own, the workers have only the one each task gets.
dask_stream() {
	env -u TZ /usr/bin/python3 "$here/../examples/dask-stream" "$1" "$2" --tz "$zone" --workers 2 \
		--blocksize "$blocksize" --local-directory "$scratch/workers" >"$scratch/answers" 2>"$scratch/messages"
}

for program in "$datetosecs" "$secstodate"; do
	name=$(basename "$program") input=$scratch/dates
	[ "$name" = secstodate ] && input=$scratch/counts
	blocksize=$(($(wc -c <"$input") / 10))
	dask_stream "$program" "$input" || { cat "$scratch/messages"; fail "$name: the run failed"; }
	TZ=$zone "$program" --blank - <"$input" >"$scratch/one" 2>/dev/null
	cmp -s "$scratch/answers" "$scratch/one" || fail "$name: the answers differ from one process's"
	[ "$(wc -l <"$scratch/answers")" -eq 100000 ] || fail "$name: not a line for each line"
	awk '(NR % 997 == 1) != ($0 == "") { bad = 1 } END { exit bad }' "$scratch/answers" ||
		fail "$name: a refused line's answer is not an empty line, or another's is"
done

# A program that cannot run there, as one built for another machine.
blocksize=100000
echo 'not a program' >"$scratch/datetosecs"
if dask_stream "$scratch/datetosecs" "$scratch/dates"; then
	fail "a program that cannot run gave a run that succeeded"
fi
[ ! -s "$scratch/answers" ] || fail "a program that cannot run gave answers"
exit $status
