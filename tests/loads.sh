#!/bin/sh
# How often a stream of 100,000 lines has glibc load its zone, and reads
# the zone itself: once each, in a zone file, a rule and a zone glibc does
# not know, with a recheck after a wait halfway; and once more each where
# the file was replaced during that wait, and no more where posixrules,
# which these zones do not read, was.  strace counts the opens: glibc
# opens the file TZ names at every load, a rule and an unknown name alike,
# and the programs read it without waiting, with O_NONBLOCK.
#
#   loads.sh DATETOSECS SECSTODATE SCRATCH
set -u
command -v strace >/dev/null || { echo "no strace: skipped"; exit 77; }
strace -f -qq -e trace=none true 2>/dev/null || { echo "strace cannot trace here: skipped"; exit 77; }
fixture=/usr/share/zoneinfo/America/New_York other=/usr/share/zoneinfo/America/Chicago
[ -r "$fixture" ] && [ -r "$other" ] || { echo "no tzdata in /usr/share/zoneinfo: skipped"; exit 77; }
rm -rf "$3"
mkdir -p "$3"
dir=$(cd "$3" && pwd)
status=0

awk 'BEGIN { srand(29); for (i = 0; i < 50000; i++) {
	printf "%d/%d/%d %d:%d:%d\n", 1 + int(rand() * 12), 1 + int(rand() * 28), 1900 + int(rand() * 200),
		int(rand() * 24), int(rand() * 60), int(rand() * 60) > "'"$dir"'/dates"
	printf "%d\n", -2208988800 + int(rand() * 6311433600) > "'"$dir"'/counts" } }'

# Counts the opens of `path` in the trace: glibc's, then the program's own.
opens() {
	glibc=$(grep -F "\"$2\"" "$1" | grep -vc O_NONBLOCK)
	own=$(grep -F "\"$2\"" "$1" | grep -c O_NONBLOCK)
	echo "$glibc $own"
}

# Runs a stream of both halves of the input with a wait between them,
# running `between` in the wait; prints the opens of `path`.
traced() {
	prog=$1 input=$2 tz=$3 path=$4 between=$5
	{ cat "$input"; sleep 0.5; $between; cat "$input"; } |
		env -i TZ="$tz" TZDIR="$dir" LC_ALL=C strace -f -qq -e trace=openat,open -o "$dir/trace" "$prog" - >"$dir/out" 2>/dev/null
	lines=$(wc -l <"$dir/out")
	[ "$lines" = 100000 ] || { echo "$prog TZ=$tz: $lines lines of answers"; status=1; }
	opens "$dir/trace" "$path"
}

expect() {
	if [ "$2" != "$3" ]; then
		echo "$1: glibc's loads and the program's reads: $2, not $3"
		status=1
	fi
}

replace() {
	cp "$other" "$dir/zone.new" && mv "$dir/zone.new" "$dir/zone"
}
replace_rules() {
	cp "$other" "$dir/posixrules.new" && mv "$dir/posixrules.new" "$dir/posixrules"
}
cp "$fixture" "$dir/posixrules"

for prog in "$1" "$2"; do
	case $(basename "$prog") in datetosecs) input=$dir/dates ;; *) input=$dir/counts ;; esac
	cp "$fixture" "$dir/zone"
	expect "$prog, a zone file" "$(traced "$prog" "$input" "$dir/zone" "$dir/zone" true)" "1 1"
	cp "$fixture" "$dir/zone"
	expect "$prog, a zone file replaced" "$(traced "$prog" "$input" "$dir/zone" "$dir/zone" replace)" "2 2"
	expect "$prog, posixrules replaced" "$(traced "$prog" "$input" "$dir/zone" "$dir/zone" replace_rules)" "1 1"
	rule="EST5EDT,M3.2.0,M11.1.0"
	expect "$prog, a rule" "$(traced "$prog" "$input" "$rule" "$dir/$rule" true)" "1 1"
	expect "$prog, posixrules replaced" "$(traced "$prog" "$input" "$rule" "$dir/$rule" replace_rules)" "1 1"
	expect "$prog, an unknown zone" "$(traced "$prog" "$input" Nowhere/Zone "$dir/Nowhere/Zone" true)" "1 1"
done
exit $status
