#!/bin/bash
# examples/parallel-over-ssh against three hosts made here (network
# namespaces, each with an sshd of its own), for both programs, converting
# 100,000 lines with refused ones among them: under each fault a user
# meets, the answers and messages are one process's byte for byte, or the
# run fails with status 2 and says what is missing; never status 0 or 1
# with a wrong or missing line.
#
#   parallel_ssh.sh SCENARIO DATETOSECS SECSTODATE SCRATCH
#
# plain         nothing wrong: every host takes blocks, and leaves no file
# zone-missing  host2 has no zone files
# other-rules   host2 has other rules for the zone, by name and by path
# localtime     TZ unset, and host2's /etc/localtime another zone
# host-lost     host3 killed while it converts a block
# partition     host3's link down while it converts a block
# two-runs      two runs at once on the same hosts
# parallel-env  PARALLEL=--retries=3 in the environment
# full-disk     host3's home full, a program of an earlier run in it
# no-answers    host3's program reads its input and exits 0 answering nothing
# start-faults  a login that refuses the connection, and host3 whose shell
#               prints at the start: both left out, the run goes on
# chatty-shell  host2's shell writes to standard error at the start
# stopped       host3's program stopped while it converts a block
# interrupt     the recipe interrupted, then terminated, mid-run
# input-changed lines added to the input while it is converted
# local-full    the client's TMPDIR too small for a block's answers
# dead-runs     host1 holds the folders of a dead run and of a live one
set -euo pipefail
scenario=$1 datetosecs=$2 secstodate=$3 scratch=$4
here=$(cd "$(dirname "$0")" && pwd)
recipe=$here/../examples/parallel-over-ssh
[ -x /usr/bin/python3 ] || { echo "no /usr/bin/python3 for the recipe: skipped"; exit 77; }
rm -rf "$scratch"
. "$here/hosts.sh"
awk -v dates="$scratch/dates" -v counts="$scratch/counts" -f "$here/lines.awk" </dev/null
mkdir -p "$scratch/client"

# Not this machine's zone, and one with daylight saving time, so that a
# host that converts in any other answers otherwise.
export TZ=America/New_York
export EPOCHCONV_SSH="ssh -F $scratch/ssh_config"
status=0
fail() { echo "FAIL: $*"; status=1; }
input_of() { [ "$(basename "$1")" = datetosecs ] && echo "$scratch/dates" || echo "$scratch/counts"; }

# run NAME PROGRAM [BLOCK]: the recipe on the hub into $scratch/NAME.*,
# its status in $scratch/NAME.rc; env's arguments in $run_env, a command
# to run it through in $via.
run() {
	local rc=0
	${via:-} ip netns exec "$hub" env ${run_env:-} HOME="$scratch/client" JOBLOG="$scratch/$1.log" \
		"$recipe" "$2" "$(input_of "$2")" "${hosts:-2/host1,2/host2,2/host3}" "${3:-300k}" \
		>"$scratch/$1.out" 2>"$scratch/$1.err" || rc=$?
	echo "$rc" >"$scratch/$1.rc"
}
# One process's answers and messages, in the same environment.
one_process() {
	local rc=0
	${via:-} env ${run_env:-} "$2" --blank - <"$(input_of "$2")" >"$scratch/$1.one" 2>"$scratch/$1.one-err" || rc=$?
	[ "$rc" -eq 1 ] || fail "$1: one process exited $rc, not 1"
}
# expect_same NAME PROGRAM: the run gave one process's answers and
# messages with status 1, as the refused lines ask.
expect_same() {
	one_process "$1" "$2"
	[ "$(cat "$scratch/$1.rc")" -eq 1 ] || fail "$1: status $(cat "$scratch/$1.rc"), not 1: $(cat "$scratch/$1.err")"
	cmp -s "$scratch/$1.out" "$scratch/$1.one" ||
		fail "$1: $(cmp "$scratch/$1.out" "$scratch/$1.one" 2>&1 | head -1); $(wc -l <"$scratch/$1.out") lines"
	grep -v '^parallel-over-ssh: ' "$scratch/$1.err" | cmp -s - "$scratch/$1.one-err" ||
		fail "$1: the messages are not one process's: $(head -3 "$scratch/$1.err")"
}
homes_empty() {
	local n
	for n in "$@"; do
		[ -z "$(ls -A "$scratch/home$n")" ] || fail "host$n's home still holds $(ls -A "$scratch/home$n")"
	done
}
# jobs_on HOST NAME: how many jobs the joblog shows on the host.
jobs_on() { awk -F'\t' -v h="$1" 'NR > 1 && $6 == h' "$scratch/$2.log" | wc -l; }
# An ssh whose input comes late, so that a fault can come while the
# program runs on the far side.
slow_ssh() {
	printf '#!/bin/sh\n{ sleep 1; cat; } | ssh -F %s "$@"\n' "$scratch/ssh_config" >"$scratch/slow-ssh"
	chmod +x "$scratch/slow-ssh"
	export EPOCHCONV_SSH=$scratch/slow-ssh
}
# Whether the program $1 runs on host3.
runs_on_host3() {
	local pid
	for pid in $(ip netns pids "${host_ns[3]}"); do
		[ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$1" ] && return 0
	done
	return 1
}
# mid_run NAME PROGRAM ACTION: the recipe, and ACTION while a block of it
# is converted on host3.
mid_run() {
	slow_ssh
	run "$1" "$2" 50k &
	local pid=$! try
	for ((try = 0; try < 300; try++)); do
		runs_on_host3 "$(basename "$2")" && break
		sleep 0.02
	done
	$3
	wait "$pid"
	grep -q 'host3 left out' "$scratch/$1.err" || fail "$1: the fault did not come mid-run: $(cat "$scratch/$1.err")"
}
# Stops the program $1 where it runs on host3.
stop_program_on_host3() {
	local pid
	for pid in $(ip netns pids "${host_ns[3]}"); do
		if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$1" ]; then kill -STOP "$pid"; fi
	done
}
# Host 2 with $1 mounted over the zone folder.
zone_folder_on_host2() { start_sshd 2 "mount --bind /run/ec/$1 /usr/share/zoneinfo"; }

case $scenario in
plain)
	for p in "$datetosecs" "$secstodate"; do
		name=$(basename "$p")
		run "$name" "$p" 100k
		expect_same "$name" "$p"
		for h in host1 host2 host3; do
			[ "$(jobs_on "$h" "$name")" -ge 2 ] || fail "$name: $h ran $(jobs_on "$h" "$name") blocks, not several"
		done
		homes_empty 1 2 3
	done
	# A zone glibc would read as UTC stops the run before anything is sent.
	rc=0
	TZ=America/New_Yrok in_hub env HOME="$scratch/client" "$recipe" "$datetosecs" "$scratch/dates" host1 \
		>"$scratch/utc.out" 2>"$scratch/utc.err" || rc=$?
	[ "$rc" -eq 2 ] && [ ! -s "$scratch/utc.out" ] && grep -q "unknown time zone 'America/New_Yrok'" "$scratch/utc.err" ||
		fail "an unknown zone: status $rc, $(cat "$scratch/utc.err")"
	homes_empty 1
	;;
zone-missing)
	mkdir -p "$scratch/no-zones"
	zone_folder_on_host2 no-zones
	for p in "$datetosecs" "$secstodate"; do
		run "missing-$(basename "$p")" "$p"
		expect_same "missing-$(basename "$p")" "$p"
	done
	;;
other-rules)
	# New York without daylight saving time, built as tzdata's files are.
	mkdir -p "$scratch/other-zones"
	printf 'Zone America/New_York -5:00 - EST\n' >"$scratch/other.zi"
	zic -d "$scratch/other-zones" "$scratch/other.zi"
	zone_folder_on_host2 other-zones
	for p in "$datetosecs" "$secstodate"; do
		run "other-$(basename "$p")" "$p"
		expect_same "other-$(basename "$p")" "$p"
	done
	run_env="TZ=/usr/share/zoneinfo/America/New_York" run other-path "$datetosecs"
	run_env="TZ=/usr/share/zoneinfo/America/New_York" expect_same other-path "$datetosecs"
	;;
localtime)
	[ -e /etc/localtime ] || { echo "no /etc/localtime to stand in for: skipped"; exit 77; }
	start_sshd 2 "mount --bind /usr/share/zoneinfo/Asia/Tokyo /etc/localtime"
	# The client's system zone is New York, in a mount namespace of the
	# recipe's and the one process's own.
	printf '#!/bin/sh\nmount --bind /usr/share/zoneinfo/America/New_York /etc/localtime && exec "$@"\n' \
		>"$scratch/new-york"
	for p in "$datetosecs" "$secstodate"; do
		name=local-$(basename "$p")
		via="unshare -m sh $scratch/new-york" run_env="-u TZ" run "$name" "$p"
		via="unshare -m sh $scratch/new-york" run_env="-u TZ" expect_same "$name" "$p"
		"$p" --blank - <"$(input_of "$p")" >"$scratch/$name.new-york" 2>/dev/null || true
		cmp -s "$scratch/$name.new-york" "$scratch/$name.out" || fail "$name: the answers are not New York's"
	done
	;;
host-lost | partition)
	action="stop_host 3"
	[ "$scenario" = partition ] && action="cut_link 3"
	for p in "$datetosecs" "$secstodate"; do
		name=$scenario-$(basename "$p")
		start=$SECONDS
		mid_run "$name" "$p" "$action"
		expect_same "$name" "$p"
		((SECONDS - start < 90)) || fail "$name: took $((SECONDS - start)) s"
		homes_empty 1 2
		mend_link 3
		start_sshd 3
		rm -rf "$scratch/home3"/.epochconv.*
	done
	;;
two-runs)
	slow_ssh
	run two-d "$datetosecs" 50k &
	first=$!
	run two-s "$secstodate" 50k
	wait "$first"
	expect_same two-d "$datetosecs"
	expect_same two-s "$secstodate"
	homes_empty 1 2 3
	;;
parallel-env)
	for p in "$datetosecs" "$secstodate"; do
		run_env="PARALLEL=--retries=3" run "env-$(basename "$p")" "$p"
		expect_same "env-$(basename "$p")" "$p"
	done
	;;
full-disk)
	# A home with 64 KiB free, where the program of an earlier run lies
	# in the folder an earlier recipe used, answering every line wrongly.
	start_sshd 3 'mount -t tmpfs -o size=256k tmpfs "$3" && mkdir "$3/epochconv" &&
		printf "#!/bin/sh\necho wrong\n" >"$3/epochconv/datetosecs" && chmod +x "$3/epochconv/datetosecs" &&
		head -c 196608 /dev/zero >"$3/filler"'
	for p in "$datetosecs" "$secstodate"; do
		name=full-$(basename "$p")
		run "$name" "$p"
		expect_same "$name" "$p"
		grep -q '^parallel-over-ssh: host3 left out of the run: could not be given the program' "$scratch/$name.err" ||
			fail "$name: no message names host3: $(cat "$scratch/$name.err")"
		[ "$(jobs_on host3 "$name")" -eq 0 ] || fail "$name: host3 ran blocks"
		homes_empty 1 2
	done
	# With no host left, nothing is converted.
	hosts=host3 run full-alone "$datetosecs"
	[ "$(cat "$scratch/full-alone.rc")" -eq 2 ] && [ ! -s "$scratch/full-alone.out" ] ||
		fail "full-alone: status $(cat "$scratch/full-alone.rc") with $(wc -l <"$scratch/full-alone.out") lines"
	grep -q 'no host could be given the program' "$scratch/full-alone.err" || fail "full-alone: $(cat "$scratch/full-alone.err")"
	;;
no-answers)
	# The program as each host runs it: host3, whose /run alone has the
	# mark, answers nothing; the others run the real program, which they
	# see in /run/ec; and the client, asking which zone files it reads,
	# the real one where it lies here.
	start_sshd 3 'touch /run/answer-nothing'
	for p in "$datetosecs" "$secstodate"; do
		name=$(basename "$p")
		mkdir -p "$scratch/wrapped"
		cp "$p" "$scratch/real-$name"
		printf '#!/bin/sh\n[ "$1" = --zone-files ] && exec %s "$@"\n%s\nexec /run/ec/real-%s "$@"\n' \
			"$p" '[ -e /run/answer-nothing ] && { cat >/dev/null; exit 0; }' "$name" >"$scratch/wrapped/$name"
		chmod +x "$scratch/wrapped/$name"
		run "none-$name" "$scratch/wrapped/$name" 100k
		expect_same "none-$name" "$p"
		grep -q 'host3 left out of the run: block [0-9]* ([^)]*): 0 lines of answers for [0-9]* lines' \
			"$scratch/none-$name.err" || fail "none-$name: host3 not left out: $(grep -v ': line' "$scratch/none-$name.err")"
	done
	;;
start-faults)
	printf 'Host closed\n\tHostName 10.77.2.2\n\tPort 2299\n' >>"$scratch/ssh_config"
	printf 'echo welcome to host3\n' >"$scratch/home3/.bashrc"
	for p in "$datetosecs" "$secstodate"; do
		name=start-$(basename "$p")
		hosts=2/host1,2/closed,2/ssh://host2,2/host3 run "$name" "$p"
		expect_same "$name" "$p"
		for h in closed host3; do
			grep -q "^parallel-over-ssh: $h left out of the run: could not be given the program" "$scratch/$name.err" ||
				fail "$name: $h not left out: $(grep -v ': line' "$scratch/$name.err")"
		done
		homes_empty 1 2
	done
	;;
chatty-shell)
	printf 'echo this is host2 >&2\n' >"$scratch/home2/.bashrc"
	for p in "$datetosecs" "$secstodate"; do
		name=chatty-$(basename "$p")
		run "$name" "$p"
		expect_same "$name" "$p"
		! grep -q 'this is host2' "$scratch/$name.err" || fail "$name: host2's shell among the messages"
		! grep -q 'host2 left out' "$scratch/$name.err" && [ "$(jobs_on host2 "$name")" -ge 1 ] ||
			fail "$name: host2 not used: $(grep -v ': line' "$scratch/$name.err")"
	done
	;;
stopped)
	# No time limit given: the default ends the job, and the program with it.
	p=$datetosecs name=stopped
	start=$SECONDS
	mid_run "$name" "$p" "stop_program_on_host3 $(basename "$p")"
	expect_same "$name" "$p"
	grep -q 'host3 left out of the run: block [0-9]* ([^)]*): timed out after [0-9]* s' "$scratch/$name.err" ||
		fail "$name: host3 not timed out: $(grep -v ': line' "$scratch/$name.err")"
	((SECONDS - start < 90)) || fail "$name: took $((SECONDS - start)) s"
	sleep 1
	! runs_on_host3 "$(basename "$p")" || fail "$name: the stopped program still runs on host3"
	homes_empty 1 2 3
	;;
interrupt)
	for signal in INT TERM; do
		p=$datetosecs name=signal-$signal
		slow_ssh
		run "$name" "$p" 50k &
		pid=$!
		# Once some answers are written, and a block is converted.
		for ((try = 0; try < 500; try++)); do
			[ -s "$scratch/$name.out" ] && runs_on_host3 "$(basename "$p")" && break
			sleep 0.02
		done
		pkill "-$signal" -f "parallel-over-ssh $p $scratch/" || fail "$name: no recipe to signal"
		wait "$pid"
		rc=$(cat "$scratch/$name.rc") want=$((128 + $(kill -l "$signal")))
		[ "$rc" -eq "$want" ] || fail "$name: status $rc, not $want: $(cat "$scratch/$name.err")"
		n=$(sed -n 's/.*stopped by SIG'"$signal"': the answers end after line \([0-9]*\)$/\1/p' "$scratch/$name.err")
		[ "${n:-0}" -gt 0 ] || fail "$name: no line where the answers end, or none before it: $(cat "$scratch/$name.err")"
		one_process "$name" "$p"
		head -n "${n:-0}" "$scratch/$name.one" | cmp -s - "$scratch/$name.out" ||
			fail "$name: the $(wc -l <"$scratch/$name.out") lines written are not one process's first ${n:-?}"
		! grep -q -e 'left out' -e Traceback "$scratch/$name.err" || fail "$name: $(grep -v ': line' "$scratch/$name.err")"
		homes_empty 1 2 3
		# Continued after the line it stopped after, the answers and
		# messages joined are one process's.
		run_env="EPOCHCONV_CONTINUE_AFTER=${n:-0}" run "$name-rest" "$p" 50k
		[ "$(cat "$scratch/$name-rest.rc")" -eq 1 ] || fail "$name-rest: status $(cat "$scratch/$name-rest.rc")"
		cat "$scratch/$name.out" "$scratch/$name-rest.out" | cmp -s - "$scratch/$name.one" ||
			fail "$name: the answers joined are not one process's"
		cat "$scratch/$name.err" "$scratch/$name-rest.err" | grep -v '^parallel-over-ssh: ' |
			cmp -s - "$scratch/$name.one-err" || fail "$name: the messages joined are not one process's"
	done
	;;
local-full)
	# TMPDIR a folder of 256 KiB, in a mount namespace of the recipe's own.
	printf '#!/bin/sh\nmkdir -p %s && mount -t tmpfs -o size=256k tmpfs %s && exec "$@"\n' \
		"$scratch/small" "$scratch/small" >"$scratch/small-tmp"
	p=$datetosecs name=local-full
	via="unshare -m sh $scratch/small-tmp" run_env="TMPDIR=$scratch/small" run "$name" "$p" 300k
	[ "$(cat "$scratch/$name.rc")" -eq 2 ] || fail "$name: status $(cat "$scratch/$name.rc"), not 2"
	grep -q "stopped: the local folder $scratch/small/epochconv-[^ ]* has [0-9]* KiB free" "$scratch/$name.err" ||
		fail "$name: the folder not named: $(grep -v ': line' "$scratch/$name.err")"
	! grep -q 'left out' "$scratch/$name.err" || fail "$name: a host blamed: $(grep 'left out' "$scratch/$name.err")"
	homes_empty 1 2 3
	;;
dead-runs)
	mkdir "$scratch/home1/.epochconv.dead" "$scratch/home1/.epochconv.live" "$scratch/home1/kept"
	touch -d '1 hour ago' "$scratch/home1/.epochconv.dead"
	run dead "$datetosecs"
	expect_same dead "$datetosecs"
	[ ! -e "$scratch/home1/.epochconv.dead" ] || fail "a dead run's folder kept"
	[ -d "$scratch/home1/.epochconv.live" ] && [ -d "$scratch/home1/kept" ] || fail "a live run's folder removed"
	rmdir "$scratch/home1/.epochconv.live" "$scratch/home1/kept"
	homes_empty 1 2 3
	;;
input-changed)
	p=$datetosecs name=changed
	cp "$(input_of "$p")" "$scratch/dates.orig"
	mid_run_quietly() {
		slow_ssh
		run "$name" "$p" 50k &
		local pid=$! try
		for ((try = 0; try < 300; try++)); do
			runs_on_host3 "$(basename "$p")" && break
			sleep 0.02
		done
		change
		wait "$pid"
	}
	change() { echo 1/1/2000 0:0:0 >>"$(input_of "$p")"; }
	mid_run_quietly
	[ "$(cat "$scratch/$name.rc")" -eq 2 ] || fail "$name: status $(cat "$scratch/$name.rc"), not 2"
	grep -q 'changed while it was converted' "$scratch/$name.err" || fail "$name: $(grep -v ': line' "$scratch/$name.err")"
	# Cut short, no host is blamed for the lines it did not get.
	cp "$scratch/dates.orig" "$(input_of "$p")"
	change() { truncate -s 1000000 "$(input_of "$p")"; }
	name=truncated
	mid_run_quietly
	[ "$(cat "$scratch/$name.rc")" -eq 2 ] || fail "$name: status $(cat "$scratch/$name.rc"), not 2"
	grep -q 'changed while it was converted' "$scratch/$name.err" || fail "$name: $(grep -v ': line' "$scratch/$name.err")"
	! grep -q 'left out' "$scratch/$name.err" || fail "$name: a host blamed: $(grep 'left out' "$scratch/$name.err")"
	cp "$scratch/dates.orig" "$(input_of "$p")"
	;;
*)
	echo "unknown scenario $scenario"
	exit 2
	;;
esac
exit $status
