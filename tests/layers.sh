#!/bin/sh
# The library's folders are layers, each above those it includes: ground,
# zonefiles, glibc, stream, command, and the programs above them all.  No
# file includes one of a layer above its own, and no includes go round in
# a circle.
#
#   layers.sh SOURCE_FOLDER
top=$1
cd "$top" || exit 1
rank() {
	case $1 in
	src/ground/*) echo 1 ;; src/zonefiles/*) echo 2 ;; src/glibc/*) echo 3 ;;
	src/stream/*) echo 4 ;; src/command/*) echo 5 ;; datetosecs/* | secstodate/*) echo 6 ;;
	*) echo 0 ;;
	esac
}
status=0
edges=$(mktemp) || exit 1
trap 'rm -f "$edges"' EXIT
for file in src/*/*.h src/*/*.cpp datetosecs/*.h datetosecs/*.cpp secstodate/*.h secstodate/*.cpp; do
	[ "$(rank "$file")" -gt 0 ] || { echo "$file: in no layer"; status=1; }
	# A source file stands where its header does.
	node=$file
	case $file in *.cpp) node=${file%.cpp}.h ;; esac
	for name in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file"); do
		included=src/$name
		[ -f "$included" ] || included=$name
		[ -f "$included" ] || included=$(dirname "$file")/$name
		[ -f "$included" ] || { echo "$file: includes $name, which is not in the tree"; status=1; continue; }
		if [ "$(rank "$included")" -gt "$(rank "$file")" ]; then
			echo "$file: includes $included, of a layer above its own"
			status=1
		fi
		echo "$included $node" >>"$edges"
	done
done
# tsort names every circle it finds on standard error.
circles=$(tsort "$edges" 2>&1 >/dev/null)
[ -z "$circles" ] || { echo "includes in a circle: $circles"; status=1; }
exit $status
