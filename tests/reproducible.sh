#!/bin/sh
# Two builds of the same sources in two different folders give the same
# Debian package and tarball, byte for byte, with nothing set by hand.
set -eu
src=$1 scratch=$2 cxx=$3
rm -rf "$scratch"
for n in 1 2; do
	mkdir -p "$scratch/$n/src"
	# The sources and their git history, without any build folder.
	(cd "$src" && tar cf - --exclude='./build*' .) | (cd "$scratch/$n/src" && tar xf -)
	cmake -S "$scratch/$n/src" -B "$scratch/$n/build-$n" -G Ninja \
		-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
		-DEPOCHCONV_TESTS=OFF >/dev/null
	cmake --build "$scratch/$n/build-$n" >/dev/null
	(cd "$scratch/$n/build-$n" && cpack -G "DEB;TGZ" >/dev/null)
done
status=0
for f in $(cd "$scratch/1/build-1" && ls *.deb *.tar.gz); do
	cmp "$scratch/1/build-1/$f" "$scratch/2/build-2/$f" || status=1
done
exit $status
