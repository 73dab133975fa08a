#!/bin/sh
# cmake --install puts the programs, their manual pages, the licence and the
# history where a prefix and DESTDIR say; a manifest takes them away again.
# The test installs with a manifest of its own, so that a user's uninstall
# after the tests still takes away what the user installed before them.
set -eu
build=$1 scratch=$2
files='bin/datetosecs bin/secstodate share/man/man1/datetosecs.1.gz
share/man/man1/secstodate.1.gz share/doc/epochconv/copyright
share/doc/epochconv/changelog.gz'
rm -rf "$scratch"
. "$(dirname "$0")/keep_manifest.sh"

# The user's install, as the README gives it, before the tests.
cmake --install "$build" --prefix "$scratch/user" >/dev/null
# The test's own, whose manifest is install_manifest_Unspecified.txt.
own() { cmake --install "$build" --component Unspecified "$@" >/dev/null; }
DESTDIR="$scratch/destdir" own --prefix /opt/epochconv
own --prefix "$scratch/prefix"

status=0
for root in "$scratch/prefix" "$scratch/destdir/opt/epochconv"; do
	for f in $files; do
		[ -f "$root/$f" ] || { echo "missing: $root/$f"; status=1; }
	done
done
for f in bin/datetosecs bin/secstodate; do
	[ -x "$scratch/prefix/$f" ] || { echo "not executable: $f"; status=1; }
done
# Each uninstall leaves no file, and no folder of the project's own: the
# test's from its own manifest, then the user's, by the README's step.
gone() {
	left=$(find "$1" -type f -o -name epochconv)
	[ -z "$left" ] || { echo "left after uninstall:" $left; status=1; }
}
cmake -DMANIFEST="$build/install_manifest_Unspecified.txt" -P "$(dirname "$0")/../cmake/uninstall.cmake"
gone "$scratch/prefix"
[ -f "$scratch/user/bin/datetosecs" ] || { echo "the user's install went with the test's"; status=1; }
cmake --build "$build" --target uninstall >/dev/null
gone "$scratch/user"
exit $status
