#!/bin/sh
# Each program loads libc and nothing else, and names only the libc
# functions it calls on purpose: with immediate binding every one costs
# each run a symbol lookup at start-up, so a new one (a loop that the
# compiler made a call to memcpy, a string search become memchr) is a fault.
# The flags come after "flags:", so that empty ones are an argument still.
flags=${1#flags:} static=$2
shift 2
if [ "$static" = ON ]; then
	echo "static programs load no library: skipped"
	exit 77
fi
case $flags in
*-fsanitize*) echo "a sanitizer's runtime is a library of its own: skipped"; exit 77 ;;
esac
# putenv and tzset make glibc load a zone file that a stream sees replaced.
allowed=" __cxa_finalize __errno_location __libc_start_main __stack_chk_fail getenv localtime_r mktime putenv strerror syscall tzset _ITM_deregisterTMCloneTable _ITM_registerTMCloneTable __gmon_start__ "
status=0
for prog; do
	needed=$(readelf -d "$prog" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
	if [ "$needed" != libc.so.6 ]; then
		echo "$prog needs:" $needed
		status=1
	fi
	for name in $(readelf --dyn-syms -W "$prog" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }'); do
		case $allowed in
		*" $name "*) ;;
		*) echo "$prog names $name"; status=1 ;;
		esac
	done
done
exit $status
