#!/bin/sh
# Each program loads libc and nothing else.
status=0
for prog; do
	needed=$(readelf -d "$prog" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
	if [ "$needed" != libc.so.6 ]; then
		echo "$prog needs:" $needed
		status=1
	fi
done
exit $status
