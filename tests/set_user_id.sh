#!/bin/sh
# A set-user-ID copy of each program, run by another user with TZ a path
# outside the zone folder, which glibc then refuses to read and takes for
# UTC: the programs warn of it, in a single run and in a stream, as they
# do of any zone glibc does not know.
#
#   set_user_id.sh DATETOSECS SECSTODATE
set -u
zone=/usr/share/zoneinfo/Asia/Tokyo
[ "$(id -u)" = 0 ] || { echo "not root: cannot make a set-user-ID copy: skipped"; exit 77; }
command -v setpriv >/dev/null || { echo "no setpriv: skipped"; exit 77; }
[ -r "$zone" ] || { echo "no tzdata in /usr/share/zoneinfo: skipped"; exit 77; }
dir=$(mktemp -d /tmp/set-user-id.XXXXXXXX) || exit 1
trap 'rm -rf "$dir"' EXIT
chmod 755 "$dir"
cp "$zone" "$dir/zone"
chmod 644 "$dir/zone"
status=0

# Runs a copy as nobody, with TZ the copied zone; prints its output and
# standard error.
as_nobody() {
	env -i TZ="$dir/zone" LC_ALL=C setpriv --reuid=65534 --regid=65534 --clear-groups "$@" 2>&1
}

check() {
	if [ "$2" != "$3" ]; then
		printf '%s: got\n%s\nwanted\n%s\n' "$1" "$2" "$3"
		status=1
	fi
}

for prog in "$1" "$2"; do
	name=$(basename "$prog")
	cp "$prog" "$dir/$name"
	chmod 4755 "$dir/$name"
	case $name in
	datetosecs) args="1/1/1970 0:0:0" line="1/1/1970 0:0:0" answer="seconds since the Epoch: 0" ;;
	*) args=0 line=0 answer="-fromtime=01/01/1970 -fromtime=00:00" ;;
	esac
	warning="$name: warning: unknown time zone '$dir/zone'; using UTC"
	# A file system mounted without set-user-ID leaves glibc reading the
	# file, so that there is nothing to test.
	# shellcheck disable=SC2086
	single=$(as_nobody "$dir/$name" $args)
	case $single in
	*"+0900"* | *" 09:00"* | *"-32400"*) echo "set-user-ID is not honoured here: skipped"; exit 77 ;;
	esac
	check "$name single run" "$single" "$warning
$answer"
	check "$name stream" "$(echo "$line" | as_nobody "$dir/$name" -)" "$warning
$answer"
	check "$name --strict" "$(echo "$line" | as_nobody "$dir/$name" --strict -; echo "status $?")" "$name: unknown time zone '$dir/zone'
status 1"
done
exit $status
