#!/bin/sh
# cmake --install puts the programs, their manual pages, the licence and the
# history where a prefix and DESTDIR say; uninstall takes away exactly what
# the installs from the build folder put in place, and says so, whatever
# ran there since: a package built by cpack, whose files it never touches,
# a second install elsewhere, and one whose files a package owns now.
set -eu
build=$1 scratch=$2
files='bin/datetosecs bin/secstodate share/man/man1/datetosecs.1.gz
share/man/man1/secstodate.1.gz share/doc/epochconv/copyright
share/doc/epochconv/changelog.gz'
rm -rf "$scratch"
mkdir -p "$scratch"
# The build folder's records of installs are the user's: kept aside, and
# put back as they were however the test ends.
ledger=$build/installed kept=$scratch-ledger
rm -rf "$kept"
[ ! -d "$ledger" ] || mv "$ledger" "$kept"
restore() {
	rm -rf "$ledger"
	[ ! -d "$kept" ] || mv "$kept" "$ledger"
}
trap restore EXIT
status=0
fail() { echo "$*"; status=1; }
install_to() { cmake --install "$build" --prefix "$@" >/dev/null; }

install_to "$scratch/prefix"
DESTDIR="$scratch/destdir" install_to /opt/epochconv
for root in "$scratch/prefix" "$scratch/destdir/opt/epochconv"; do
	for f in $files; do
		[ -f "$root/$f" ] || fail "missing: $root/$f"
	done
done
for f in bin/datetosecs bin/secstodate; do
	[ -x "$scratch/prefix/$f" ] || fail "not executable: $f"
done

# A package built from the same folder; its files, where it would put them
# (in the scratch folder here), stand in for an installed package's.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" \
	-D CPACK_PACKAGING_INSTALL_PREFIX="$scratch/packaged" >/dev/null
for f in $files; do
	mkdir -p "$(dirname "$scratch/packaged/$f")"
	echo "the package's" >"$scratch/packaged/$f"
done
install_to "$scratch/second"
# An install over which a package went since: dpkg says it owns the files.
install_to "$scratch/owned"
mkdir -p "$scratch/bin"
printf '#!/bin/sh\ncase "$2" in %s/owned/*) echo "epochconv: $2" ;; *) exit 1 ;; esac\n' "$scratch" \
	>"$scratch/bin/dpkg-query"
chmod +x "$scratch/bin/dpkg-query"

PATH="$scratch/bin:$PATH" cmake --build "$build" --target uninstall >"$scratch/uninstall.out"
for root in "$scratch/prefix" "$scratch/destdir" "$scratch/second"; do
	left=$(find "$root" -type f -o -path "*/doc/epochconv")
	[ -z "$left" ] || fail "left after uninstall:" $left
	for f in $files; do
		grep -q "^-- Removing: $root.*/$f\$" "$scratch/uninstall.out" || fail "uninstall did not say it removed $root/.../$f"
	done
done
for f in $files; do
	[ "$(cat "$scratch/packaged/$f" 2>/dev/null)" = "the package's" ] || fail "uninstall took the package's $f"
	[ -f "$scratch/owned/$f" ] || fail "uninstall took $f, which a package owns"
	grep -q "^-- Kept, as a package owns it: $scratch/owned/$f\$" "$scratch/uninstall.out" ||
		fail "uninstall did not say it kept $f"
done
# Once done, nothing more to remove.
cmake --build "$build" --target uninstall | grep -q 'Nothing to remove' || fail "a second uninstall found more"
exit $status
