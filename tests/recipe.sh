#!/bin/bash
# The README's way of putting secstodate's line into another command's
# arguments gives that command two of them; the obvious quoting gives one;
# and a refused count stops the script before the command runs.
set -u
secstodate=$1
export TZ=America/New_York LC_ALL=C
cmd() { printf '%s\n' "$#" "$@"; }
status=0
got=$(read -ra opts < <("$secstodate" 1783180800) || exit; cmd "${opts[@]}")
want=$(printf '%s\n' 2 -fromtime=07/04/2026 -fromtime=12:00)
[ "$got" = "$want" ] || { echo "the recipe gave: $got"; status=1; }
got=$(cmd "$("$secstodate" 1783180800)")
[ "$got" = "$(printf '%s\n' 1 '-fromtime=07/04/2026 -fromtime=12:00')" ] || { echo "the trap gave: $got"; status=1; }
ran=$(read -ra opts < <("$secstodate" --strict 17831808OO 2>/dev/null) || exit; echo ran)
[ -z "$ran" ] || { echo "the command ran without its options"; status=1; }
exit $status
