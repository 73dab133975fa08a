#!/bin/sh
# The manual page formats with no warning at all, and its header names the
# project and its version.
page=$1 version=$2
out=$(groff -mdoc -ww -z "$page" 2>&1) || { printf '%s\n' "$out"; exit 1; }
[ -z "$out" ] || { printf '%s\n' "$out"; exit 1; }
grep -qx ".Os epochconv $version" "$page" || { echo "$page: .Os is not 'epochconv $version'"; exit 1; }
header=$(groff -mandoc -Tutf8 -P-cbou "$page" 2>/dev/null | sed -n '/[^ ]/{p;q}')
case $header in
*BSD*) echo "$page: the header names BSD: $header"; exit 1 ;;
esac
