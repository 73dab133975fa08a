#!/bin/sh
# Runs a test script as ctest would; where it skips itself, with status 77,
# its last line, which says why, is kept in the folder EPOCHCONV_SKIPS
# names, so that the test run ends by naming each skip and why.
#
#   noted.sh NAME COMMAND [ARGUMENT...]
name=$1
shift
out=$(mktemp) || exit 1
"$@" >"$out" 2>&1
status=$?
cat "$out"
if [ "$status" -eq 77 ] && [ -n "${EPOCHCONV_SKIPS:-}" ]; then
	mkdir -p "$EPOCHCONV_SKIPS" && tail -n 1 "$out" >"$EPOCHCONV_SKIPS/$name"
fi
rm -f "$out"
exit "$status"
