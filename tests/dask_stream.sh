#!/bin/bash
# examples/dask-stream, for both programs, converting 100,000 lines with
# refused ones among them in ten blocks or more: the answers and messages
# are one process's byte for byte with its status, under each fault, or the
# run fails with status 2 and says what is missing.
#
#   dask_stream.sh SCENARIO DATETOSECS SECSTODATE SCRATCH
#
# plain   a local cluster of two workers; a zone glibc would read as UTC,
#         and a program that cannot run, fail the run
# faults  a cluster started here: one of its two workers without zone
#         files, and a program that kills its worker on the first block,
#         itself on the second, and answers nothing with status 0 on the
#         third
set -uo pipefail
scenario=$1 datetosecs=$2 secstodate=$3 scratch=$4
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c 'import dask, distributed' 2>/dev/null ||
	{ echo "no dask and distributed for /usr/bin/python3: skipped"; exit 77; }
rm -rf "$scratch"
mkdir -p "$scratch"
awk -v dates="$scratch/dates" -v counts="$scratch/counts" -f "$here/lines.awk" </dev/null
# Not this machine's zone, so that a worker that converts in another
# answers otherwise.
export TZ=America/New_York
status=0
fail() { echo "FAIL: $*"; status=1; }
input_of() { [ "$(basename "$1")" = datetosecs ] && echo "$scratch/dates" || echo "$scratch/counts"; }
# dask_stream NAME PROGRAM INPUT [ARGUMENTS]: the recipe into $scratch/NAME.*.
dask_stream() {
	local name=$1 program=$2 input=$3 rc=0
	shift 3
	/usr/bin/python3 "$here/../examples/dask-stream" "$program" "$input" \
		--blocksize $(($(wc -c <"$input") / 10)) "$@" >"$scratch/$name.out" 2>"$scratch/$name.err" || rc=$?
	echo "$rc" >"$scratch/$name.rc"
}
# expect_same NAME PROGRAM: one process's answers, messages and status.
expect_same() {
	local rc=0
	"$2" --blank - <"$(input_of "$2")" >"$scratch/$1.one" 2>"$scratch/$1.one-err" || rc=$?
	[ "$rc" -eq 1 ] || fail "$1: one process exited $rc"
	[ "$(cat "$scratch/$1.rc")" -eq 1 ] || fail "$1: status $(cat "$scratch/$1.rc"), not 1: $(tail -3 "$scratch/$1.err")"
	cmp -s "$scratch/$1.out" "$scratch/$1.one" || fail "$1: the answers are not one process's"
	cmp -s "$scratch/$1.err" "$scratch/$1.one-err" ||
		fail "$1: the messages are not one process's: $(diff "$scratch/$1.err" "$scratch/$1.one-err" | head -5)"
}
local_cluster=(--workers 2 --local-directory "$scratch/workers")

case $scenario in
plain)
	for p in "$datetosecs" "$secstodate"; do
		name=$(basename "$p")
		dask_stream "$name" "$p" "$(input_of "$p")" "${local_cluster[@]}"
		expect_same "$name" "$p"
	done
	# A zone glibc would read as UTC stops the run before anything is sent.
	TZ=Nowhere/Zone dask_stream utc "$datetosecs" "$scratch/dates" "${local_cluster[@]}"
	[ "$(cat "$scratch/utc.rc")" -eq 2 ] && grep -q "unknown time zone 'Nowhere/Zone'" "$scratch/utc.err" ||
		fail "an unknown zone: status $(cat "$scratch/utc.rc"): $(cat "$scratch/utc.err")"
	# A program that cannot run here cannot say which zone files it
	# reads: nothing is sent.
	echo 'not a program' >"$scratch/datetosecs"
	dask_stream unasked "$scratch/datetosecs" "$scratch/dates" "${local_cluster[@]}"
	[ "$(cat "$scratch/unasked.rc")" -eq 2 ] && grep -q "cannot run .*datetosecs here" "$scratch/unasked.err" ||
		fail "a program that cannot run here: status $(cat "$scratch/unasked.rc"): $(cat "$scratch/unasked.err")"
	# One that says which files it reads, and then cannot run on a worker,
	# as a binary for another machine would not.
	printf '#!/bin/sh\ncase $1 in --zone-files) exec %s "$@" ;; esac\nexit 126\n' "$datetosecs" >"$scratch/datetosecs"
	chmod +x "$scratch/datetosecs"
	dask_stream broken "$scratch/datetosecs" "$scratch/dates" "${local_cluster[@]}" --retries 1
	[ "$(cat "$scratch/broken.rc")" -eq 2 ] || fail "a program that cannot run: status $(cat "$scratch/broken.rc")"
	[ ! -s "$scratch/broken.out" ] || fail "a program that cannot run gave answers"
	grep -q '^dask-stream: block 1 (lines 1-' "$scratch/broken.err" ||
		fail "a program that cannot run: no block named: $(cat "$scratch/broken.err")"
	;;
faults)
	. "$here/namespaces.sh"
	need_mount_namespace "a worker without zone files"
	pids=()
	trap 'kill "${pids[@]}" 2>/dev/null; wait' EXIT
	dask-scheduler --host 127.0.0.1 --port 0 --no-dashboard --scheduler-file "$scratch/scheduler.json" \
		>"$scratch/scheduler.log" 2>&1 &
	pids+=($!)
	worker() {
		dask-worker --scheduler-file "$scratch/scheduler.json" --nthreads 1 --no-dashboard \
			--local-directory "$scratch/worker$1" "${@:2}" >"$scratch/worker$1.log" 2>&1
	}
	export -f worker
	export scratch
	for ((try = 0; try < 100; try++)); do [ -s "$scratch/scheduler.json" ] && break; sleep 0.1; done
	worker 1 &
	pids+=($!)
	unshare -m bash -c 'mount -t tmpfs tmpfs /usr/share/zoneinfo && worker 2' &
	pids+=($!)
	address=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["address"])' "$scratch/scheduler.json")
	/usr/bin/python3 -c '
import sys, distributed
with distributed.Client(sys.argv[1]) as c:
    c.wait_for_workers(2, timeout=60)' "$address" || { cat "$scratch"/*.log; exit 1; }
	for p in "$datetosecs" "$secstodate"; do
		name=$(basename "$p")
		mkdir -p "$scratch/marks-$name"
		printf '#!/bin/sh\n# The first block kills its worker, the second this process, the third\n%s\n%s\n%s\n%s\n%s\nexec %s "$@"\n' \
			"# exits 0 with no answers; the client's question is the program's own." \
			"[ \"\$1\" = --zone-files ] && exec $p \"\$@\"" \
			"if mkdir $scratch/marks-$name/worker 2>/dev/null; then kill -9 \$PPID; sleep 10; fi" \
			"if mkdir $scratch/marks-$name/program 2>/dev/null; then kill -9 \$\$; fi" \
			"if mkdir $scratch/marks-$name/none 2>/dev/null; then cat >/dev/null; exit 0; fi" "$p" \
			>"$scratch/$name"
		chmod +x "$scratch/$name"
		dask_stream "$name" "$scratch/$name" "$(input_of "$p")" --scheduler "$address"
		expect_same "$name" "$p"
		[ -d "$scratch/marks-$name/none" ] || fail "$name: the faults did not happen"
	done
	;;
*)
	echo "unknown scenario $scenario"
	exit 2
	;;
esac
exit $status
