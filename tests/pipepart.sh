#!/bin/sh
# A stream through GNU parallel --pipepart -k, in small blocks over many
# processes: with --blank, its output is one process's, line for line.
set -eu
datetosecs=$1 secstodate=$2 scratch=$3
if ! command -v parallel >/dev/null; then
	echo "GNU parallel not found: skipped"
	exit 77
fi
mkdir -p "$scratch"
# A hundred thousand lines, one in a hundred refused; a rule for the zone,
# so that no zone file is needed.
awk -v dir="$scratch" 'BEGIN {
	srand(7)
	for (i = 0; i < 100000; i++) {
		if (i % 100 == 99) {
			print "refused" > (dir "/dates")
			print "-x" > (dir "/counts")
			continue
		}
		printf "%d/%d/%d %d:%d:%d\n", 1 + int(rand() * 12), 1 + int(rand() * 28), 1800 + int(rand() * 400),
			int(rand() * 24), int(rand() * 60), int(rand() * 60) > (dir "/dates")
		printf "%.0f\n", -5000000000 + int(rand() * 10000000000) > (dir "/counts")
	}
}'
export TZ='EST5EDT,M3.2.0,M11.1.0' LC_ALL=C
status=0
for run in "$datetosecs dates" "$secstodate counts"; do
	set -- $run
	"$1" --blank - <"$scratch/$2" >"$scratch/$2.one" 2>/dev/null || true
	parallel --will-cite --pipepart -a "$scratch/$2" --block 64k -k "$1" --blank - \
		>"$scratch/$2.many" 2>/dev/null || true
	if ! cmp -s "$scratch/$2.one" "$scratch/$2.many"; then
		echo "$1: the output through parallel differs from one process's"
		status=1
	fi
	lines=$(wc -l <"$scratch/$2.many")
	[ "$lines" -eq 100000 ] || { echo "$1: $lines lines out for 100000 in"; status=1; }
done
exit $status
