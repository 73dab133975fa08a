#!/bin/bash
# The README's ways of putting secstodate's line into another command's
# arguments, in bash and in a POSIX shell (dash where there is one), give
# that command two of them; the obvious quoting gives one; a refused count
# stops the script before the command runs; and the bare count of
# datetosecs keeps its failure.
set -u
secstodate=$1 datetosecs=$2
export TZ=America/New_York LC_ALL=C secstodate datetosecs
posix=$(command -v dash || echo sh)
cmd() { printf '%s\n' "$#" "$@"; }
status=0
want=$(printf '%s\n' 2 -fromtime=07/04/2026 -fromtime=12:00)
got=$(read -ra opts < <("$secstodate" 1783180800) || exit; cmd "${opts[@]}")
[ "$got" = "$want" ] || { echo "the bash recipe gave: $got"; status=1; }
# The POSIX recipe, with the count as $1: what cmd got, or nothing.
posix_recipe='cmd() { printf "%s\n" "$#" "$@"; }
line=$("$secstodate" $1) || exit
set -f; set -- $line
cmd "$@"'
got=$("$posix" -c "$posix_recipe" sh 1783180800)
[ "$got" = "$want" ] || { echo "the POSIX recipe gave: $got"; status=1; }
got=$(cmd "$("$secstodate" 1783180800)")
[ "$got" = "$(printf '%s\n' 1 '-fromtime=07/04/2026 -fromtime=12:00')" ] || { echo "the trap gave: $got"; status=1; }
ran=$(read -ra opts < <("$secstodate" --strict 17831808OO 2>/dev/null) || exit; echo ran)
[ -z "$ran" ] || { echo "the bash recipe ran the command without its options"; status=1; }
ran=$("$posix" -c "$posix_recipe" sh '--strict 17831808OO' 2>/dev/null)
[ -z "$ran" ] || { echo "the POSIX recipe ran the command without its options"; status=1; }
# The bare number, and a refusal that stops the script.
bare='s=$("$datetosecs" "$1" 12:00:00) || exit; n=${s##* }; echo "$n"'
got=$("$posix" -c "$bare" sh 7/4/2026)
[ "$got" = 1783180800 ] || { echo "the bare count was: $got"; status=1; }
"$posix" -c "$bare" sh 7/4 >/dev/null 2>&1 && { echo "a refused date gave a count"; status=1; }
exit $status
