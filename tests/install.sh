#!/bin/sh
# cmake --install puts both programs and both manual pages where a prefix
# and DESTDIR say.
set -eu
build=$1 scratch=$2
files='bin/datetosecs bin/secstodate share/man/man1/datetosecs.1 share/man/man1/secstodate.1'
rm -rf "$scratch"

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
DESTDIR="$scratch/destdir" cmake --install "$build" --prefix /opt/epochconv >/dev/null

status=0
for root in "$scratch/prefix" "$scratch/destdir/opt/epochconv"; do
	for f in $files; do
		[ -f "$root/$f" ] || { echo "missing: $root/$f"; status=1; }
	done
done
for f in bin/datetosecs bin/secstodate; do
	[ -x "$scratch/prefix/$f" ] || { echo "not executable: $f"; status=1; }
done
exit $status
