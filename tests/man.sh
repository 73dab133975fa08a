#!/bin/sh
# The manual page formats with no warning at all, its header names the
# project and its version, and each inline example that holds quotes shows
# them as written (mdoc takes a bare " on a macro line as its own, so a
# quote there must be written \(dq).
page=$1 version=$2
out=$(groff -mdoc -ww -z "$page" 2>&1) || { printf '%s\n' "$out"; exit 1; }
[ -z "$out" ] || { printf '%s\n' "$out"; exit 1; }
grep -qx ".Os epochconv $version" "$page" || { echo "$page: .Os is not 'epochconv $version'"; exit 1; }
header=$(groff -mandoc -Tutf8 -P-cbou "$page" 2>/dev/null | sed -n '/[^ ]/{p;q}')
case $header in
*BSD*) echo "$page: the header names BSD: $header"; exit 1 ;;
esac
# The page as man shows it, on one long line with single blanks.
rendered=$(groff -mandoc -Tutf8 -P-cbou -rLL=2000n "$page" 2>/dev/null | tr -s ' \n' '  ')
examples=$(grep -E "^\.(Pq )?(Ql|Dl) .*[\"']" "$page" |
	sed -E 's/^\.(Pq )?(Ql|Dl) //; s/ , Ql /\n/g' |
	sed -E 's/ [.,;:)]+$//; s/\\\(dq/"/g; s/\\-/-/g; s/\\e/\\/g; s/\\&//g')
[ -n "$examples" ] || { echo "$page: no example with quotes found"; exit 1; }
status=0
while IFS= read -r text; do
	case $rendered in
	*"$text"*) ;;
	*) echo "$page: the example '$text' does not show as written"; status=1 ;;
	esac
done <<EOT
$examples
EOT
exit $status
