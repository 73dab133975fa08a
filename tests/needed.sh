#!/bin/sh
# Each program loads libc and nothing else.
flags=$1 static=$2
shift 2
if [ "$static" = ON ]; then
	echo "static programs load no library: skipped"
	exit 77
fi
case $flags in
*-fsanitize*) echo "a sanitizer's runtime is a library of its own: skipped"; exit 77 ;;
esac
status=0
for prog; do
	needed=$(readelf -d "$prog" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
	if [ "$needed" != libc.so.6 ]; then
		echo "$prog needs:" $needed
		status=1
	fi
done
exit $status
