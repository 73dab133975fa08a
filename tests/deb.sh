#!/bin/sh
# The Debian package holds both programs and both manual pages, in section
# utils, depending on libc.
set -eu
build=$1 scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >/dev/null
deb=$(ls "$scratch"/*.deb)

status=0
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/datetosecs ./usr/bin/secstodate \
	 ./usr/share/man/man1/datetosecs.1 ./usr/share/man/man1/secstodate.1; do
	printf '%s\n' "$contents" | grep -q " $f\$" || { echo "not in package: $f"; status=1; }
done
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || { echo "section is not utils"; status=1; }
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || { echo "no libc6 dependency"; status=1; }
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || { echo "no maintainer"; status=1; }
exit $status
