#!/bin/bash
# The stream beyond one machine: examples/parallel-over-ssh, GNU parallel
# over real ssh to two hosts made here, converts 100,000 lines with
# refused ones among them, in a zone given as a POSIX rule, just as one
# process does; each host gets several blocks, and the program by
# --basefile alone; every job exits 0 or 1; and with a host lost, the
# joblog shows it and the recipe fails.
#
#   parallel_ssh.sh DATETOSECS SECSTODATE SCRATCH
set -euo pipefail
datetosecs=$1 secstodate=$2 scratch=$3
here=$(cd "$(dirname "$0")" && pwd)
for tool in parallel rsync; do
	command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
rm -rf "$scratch"
. "$here/hosts.sh"

awk -v dates="$scratch/dates" -v counts="$scratch/counts" -f "$here/lines.awk" </dev/null

# Not the machine's zone, so that a host that did not get it answers
# otherwise.
export TZ='<-0330>3:30<-0230>,M3.2.0,M11.1.0'
export PARALLEL_SSH="ssh -F $scratch/ssh_config"
mkdir -p "$scratch/client"
status=0
fail() { echo "$*"; status=1; }
# No file in a remote home: what --cleanup leaves, and what there was.
homes_empty() { [ -z "$(find "$scratch/home1" "$scratch/home2" -type f)" ]; }
recipe() {
	in_hub env HOME="$scratch/client" JOBLOG="$scratch/jobs.log" \
		"$here/../examples/parallel-over-ssh" "$1" "$2" 2/host1,2/host2 300k \
		>"$scratch/answers" 2>"$scratch/messages"
}

for program in "$datetosecs" "$secstodate"; do
	name=$(basename "$program") input=$scratch/dates
	[ "$name" = secstodate ] && input=$scratch/counts
	homes_empty || fail "$name: a remote home was not empty before"
	rc=0
	recipe "$program" "$input" || rc=$?
	[ $rc -eq 1 ] || fail "$name: the recipe's status was $rc, not 1 for refused lines"
	"$program" --blank - <"$input" >"$scratch/one" 2>/dev/null || true
	cmp -s "$scratch/answers" "$scratch/one" || fail "$name: the answers differ from one process's"
	[ "$(wc -l <"$scratch/answers")" -eq 100000 ] || fail "$name: not a line for each line"
	jobs=$(awk -F'\t' 'NR > 1 { print $2, $7 }' "$scratch/jobs.log")
	for host in host1 host2; do
		n=$(printf '%s\n' "$jobs" | awk -v h="$host" '$1 == h' | wc -l)
		[ "$n" -ge 2 ] || fail "$name: $host ran $n blocks, not several"
	done
	printf '%s\n' "$jobs" | awk '$2 != 0 && $2 != 1 { bad = 1 } END { exit bad }' ||
		fail "$name: a job exited other than 0 or 1: $jobs"
	homes_empty || fail "$name: --cleanup left a file in a remote home"
done

# host2 lost: its jobs fail in the joblog, and so does the recipe.
kill "${sshd_pids[1]}"
wait "${sshd_pids[1]}" 2>/dev/null || true
rc=0
recipe "$datetosecs" "$scratch/dates" || rc=$?
[ $rc -eq 2 ] || fail "with host2 lost, the recipe's status was $rc, not 2"
awk -F'\t' 'NR > 1 && $2 == "host2" && $7 > 1 { lost = 1 } END { exit !lost }' "$scratch/jobs.log" ||
	fail "with host2 lost, the joblog shows no failed job of it"
exit $status
