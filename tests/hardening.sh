#!/bin/sh
# Each program is built as a distribution hardens its own: position
# independent, stack protector, fortified, full RELRO with immediate binding.
# The flags come after "flags:", so that empty ones are an argument still.
flags=${1#flags:} config=$2 static=$3
shift 3
case "$config $flags" in
Debug*|*-fsanitize*)
	echo "a $config build with '$flags' is not fortified: skipped"
	exit 77 ;;
esac
if [ "$static" = ON ]; then
	echo "hardening-check reads dynamic programs only: skipped"
	exit 77
fi
if ! command -v hardening-check >/dev/null; then
	echo "hardening-check (devscripts) not found: skipped"
	exit 77
fi
status=0
for prog; do
	out=$(hardening-check "$prog") || { printf '%s\n' "$out"; status=1; }
done
exit $status
