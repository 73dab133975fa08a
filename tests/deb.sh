#!/bin/sh
# The Debian package holds the programs, their manual pages, the licence and
# the history, in section utils, depending on libc and recommending tzdata;
# lintian finds no error and no warning in it.
set -eu
build=$1 scratch=$2 static=$3
rm -rf "$scratch"
mkdir -p "$scratch"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >/dev/null
deb=$(ls "$scratch"/*.deb)

status=0
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/datetosecs ./usr/bin/secstodate \
	 ./usr/share/man/man1/datetosecs.1.gz ./usr/share/man/man1/secstodate.1.gz \
	 ./usr/share/doc/epochconv/copyright ./usr/share/doc/epochconv/changelog.gz; do
	printf '%s\n' "$contents" | grep -q " $f\$" || { echo "not in package: $f"; status=1; }
done
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || { echo "section is not utils"; status=1; }
[ "$(dpkg-deb -f "$deb" Recommends)" = tzdata ] || { echo "tzdata not recommended"; status=1; }
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || { echo "no maintainer"; status=1; }
if [ "$static" = ON ]; then
	echo "static programs: no libc6 dependency to check"
else
	dpkg-deb -f "$deb" Depends | grep -q 'libc6' || { echo "no libc6 dependency"; status=1; }
fi

if [ "$static" = ON ]; then
	echo "static programs: lintian is for the distribution's dynamic build"
	exit $status
fi
if ! command -v lintian >/dev/null; then
	echo "lintian not found: the package is not linted"
	[ $status -ne 0 ] || exit 77
	exit $status
fi
tags=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -E '^[EW]: ' || true)
[ -z "$tags" ] || { printf '%s\n' "$tags"; status=1; }
exit $status
