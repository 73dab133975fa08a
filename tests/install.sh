#!/bin/sh
# cmake --install puts the programs, their manual pages, the licence and the
# history where a prefix and DESTDIR say; the manifest takes them away again.
set -eu
build=$1 scratch=$2
files='bin/datetosecs bin/secstodate share/man/man1/datetosecs.1.gz
share/man/man1/secstodate.1.gz share/doc/epochconv/copyright
share/doc/epochconv/changelog.gz'
rm -rf "$scratch"

DESTDIR="$scratch/destdir" cmake --install "$build" --prefix /opt/epochconv >/dev/null
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null

status=0
for root in "$scratch/prefix" "$scratch/destdir/opt/epochconv"; do
	for f in $files; do
		[ -f "$root/$f" ] || { echo "missing: $root/$f"; status=1; }
	done
done
for f in bin/datetosecs bin/secstodate; do
	[ -x "$scratch/prefix/$f" ] || { echo "not executable: $f"; status=1; }
done
# The README's uninstall step, after the last install: no file is left, and
# no folder of the project's own.
cmake --build "$build" --target uninstall >/dev/null
left=$(find "$scratch/prefix" -type f -o -name epochconv)
[ -z "$left" ] || { echo "left after uninstall:" $left; status=1; }
exit $status
