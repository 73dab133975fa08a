#!/bin/sh
# Each program's initialised data stays small: a stream's zone, held in
# static memory, is all zeros until it is loaded, so that it lies in the
# zeroed memory a run maps for nothing, not in the file that every run
# reads in.  A member that starts other than zero moves it all.
# The flags come after "flags:", so that empty ones are an argument still.
flags=${1#flags:}
shift
case $flags in
*-fsanitize*) echo "a sanitizer's runtime keeps data of its own: skipped"; exit 77 ;;
esac
status=0
for prog; do
	hex=$(readelf -S -W "$prog" | awk '{ for (i = 1; i < NF; i++) if ($i == ".data") print $(i + 4) }')
	bytes=$((0x${hex:-0}))
	if [ "$bytes" -gt 65536 ]; then
		echo "$prog holds $bytes bytes of initialised data"
		status=1
	fi
done
exit $status
