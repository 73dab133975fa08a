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
# shared  the answers written as parts on the workers' shared path, with
#         a manifest: a line longer than a part, a last line without its
#         newline, and a program that fails a part's first try
# lost    the scheduler killed mid-run; a block too large for its worker's
#         memory limit: the recipe's own word on each, and nothing of
#         Dask's own on standard error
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
shared)
	input=$scratch/shared-dates
	{ head -n 50000 "$scratch/dates"; head -c 300000 /dev/zero | tr '\0' 7; echo; tail -n +50001 "$scratch/dates"; printf 1/1/2000; } >"$input"
	mkdir -p "$scratch/marks"
	printf '#!/bin/sh\n[ "$1" = --zone-files ] && exec %s "$@"\nmkdir %s 2>/dev/null && exit 3\nexec %s "$@"\n' \
		"$datetosecs" "$scratch/marks/failed" "$datetosecs" >"$scratch/failing"
	chmod +x "$scratch/failing"
	dask_stream shared "$scratch/failing" "$input" "${local_cluster[@]}" --output-folder "$scratch/parts"
	rc=0
	"$datetosecs" --blank - <"$input" >"$scratch/shared.one" 2>"$scratch/shared.one-err" || rc=$?
	[ "$(cat "$scratch/shared.rc")" -eq "$rc" ] || fail "shared: status $(cat "$scratch/shared.rc"), not $rc"
	[ ! -s "$scratch/shared.out" ] || fail "shared: answers through the client"
	[ -d "$scratch/marks/failed" ] || fail "shared: no part failed"
	(cd "$scratch/parts" && cat $(tail -n +2 manifest | cut -f1)) | cmp -s - "$scratch/shared.one" ||
		fail "shared: the parts in the manifest's order are not one process's answers"
	cmp -s "$scratch/shared.err" "$scratch/shared.one-err" ||
		fail "shared: the messages are not one process's: $(diff "$scratch/shared.err" "$scratch/shared.one-err" | head -3)"
	[ "$(tail -n +2 "$scratch/parts/manifest" | awk -F'\t' '{ n += $3 } END { print n }')" -eq "$(wc -l <"$scratch/shared.one")" ] ||
		fail "shared: the manifest's lines are not the file's"
	! ls "$scratch/parts" | grep -q '\.part$' || fail "shared: a part left half written"
	# A folder of files, an empty one among them, as their lines in the
	# order of their names.
	mkdir -p "$scratch/folder"
	split -n l/3 -d "$input" "$scratch/folder/x"
	: >"$scratch/folder/x01a"
	/usr/bin/python3 "$here/../examples/dask-stream" "$datetosecs" "$scratch/folder" --blocksize 200000 \
		"${local_cluster[@]}" --output-folder "$scratch/folder-parts" >"$scratch/folder.out" 2>"$scratch/folder.err"
	echo $? >"$scratch/folder.rc"
	[ "$(cat "$scratch/folder.rc")" -eq "$rc" ] || fail "folder: status $(cat "$scratch/folder.rc"), not $rc"
	(cd "$scratch/folder-parts" && cat $(tail -n +2 manifest | cut -f1)) | cmp -s - "$scratch/shared.one" ||
		fail "folder: the parts in the manifest's order are not one process's answers"
	cmp -s "$scratch/folder.err" "$scratch/shared.one-err" ||
		fail "folder: the messages are not one process's: $(diff "$scratch/folder.err" "$scratch/shared.one-err" | head -3)"
	;;
lost)
	pids=()
	trap 'kill "${pids[@]}" 2>/dev/null; wait' EXIT
	# A scheduler and one worker of their own, with the worker's options.
	cluster() {
		rm -f "$scratch/scheduler.json"
		dask-scheduler --host 127.0.0.1 --port 0 --no-dashboard --scheduler-file "$scratch/scheduler.json" \
			>"$scratch/scheduler.log" 2>&1 &
		scheduler=$!
		pids+=($!)
		for ((try = 0; try < 100; try++)); do [ -s "$scratch/scheduler.json" ] && break; sleep 0.1; done
		dask-worker --scheduler-file "$scratch/scheduler.json" --nthreads 1 --no-dashboard \
			--local-directory "$scratch/worker" "$@" >"$scratch/worker.log" 2>&1 &
		pids+=($!)
		address=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["address"])' "$scratch/scheduler.json")
		/usr/bin/python3 -c '
import sys, distributed
with distributed.Client(sys.argv[1]) as c:
    c.wait_for_workers(1, timeout=60)' "$address" || { cat "$scratch"/*.log; exit 1; }
	}
	only_ours() {
		! grep -v -e '^dask-stream: ' -e ': line [0-9]*: ' "$scratch/$1.err" | grep -q . ||
			fail "$1: more than the program's messages and the recipe's: $(grep -v ': line' "$scratch/$1.err" | head -3)"
	}
	cluster
	printf '#!/bin/sh\n[ "$1" = --zone-files ] || sleep 0.3\nexec %s "$@"\n' "$datetosecs" >"$scratch/slow"
	chmod +x "$scratch/slow"
	dask_stream scheduler "$scratch/slow" "$scratch/dates" --scheduler "$address" &
	run=$!
	for ((try = 0; try < 300; try++)); do [ -s "$scratch/scheduler.out" ] && break; sleep 0.05; done
	kill -9 "$scheduler"
	wait "$run"
	[ "$(cat "$scratch/scheduler.rc")" -eq 2 ] || fail "scheduler: status $(cat "$scratch/scheduler.rc"), not 2"
	grep -q '^dask-stream: block [0-9]* (lines [0-9-]*, bytes [0-9-]*) has no answer: the scheduler at tcp://127.0.0.1:[0-9]* was lost$' \
		"$scratch/scheduler.err" || fail "scheduler: not said lost: $(grep -v ': line' "$scratch/scheduler.err" | head -3)"
	n=$(sed -n 's/^dask-stream: the answers end after line \([0-9]*\)$/\1/p' "$scratch/scheduler.err")
	"$datetosecs" --blank - <"$scratch/dates" >"$scratch/scheduler.one" 2>/dev/null
	head -n "${n:-0}" "$scratch/scheduler.one" | cmp -s - "$scratch/scheduler.out" ||
		fail "scheduler: the $(wc -l <"$scratch/scheduler.out") lines are not one process's first ${n:-?}"
	only_ours scheduler
	kill "${pids[@]}" 2>/dev/null
	wait 2>/dev/null
	pids=()
	# Three million lines in one block, for a worker of 200 MB.
	cluster --memory-limit 200MB
	awk 'BEGIN { for (i = 0; i < 3000000; i++) printf "%d/%d/%d %d:%d:%d\n", 1 + i % 12, 1 + i % 28, 1900 + i % 200, i % 24, i % 60, i % 60 }' \
		>"$scratch/big"
	/usr/bin/python3 "$here/../examples/dask-stream" "$datetosecs" "$scratch/big" --blocksize 64M --scheduler "$address" \
		>"$scratch/memory.out" 2>"$scratch/memory.err"
	echo $? >"$scratch/memory.rc"
	[ "$(cat "$scratch/memory.rc")" -eq 2 ] && [ ! -s "$scratch/memory.out" ] ||
		fail "memory: status $(cat "$scratch/memory.rc"), $(wc -l <"$scratch/memory.out") lines"
	grep -q 'has no answer: every worker that ran it died, as a worker is ended near its memory limit ([0-9]* MiB): blocks of [0-9]* MiB would fit (--blocksize [0-9]*M)$' \
		"$scratch/memory.err" || fail "memory: no word of the limit: $(head -3 "$scratch/memory.err")"
	only_ours memory
	;;
*)
	echo "unknown scenario $scenario"
	exit 2
	;;
esac
exit $status
