#!/bin/sh
# The manual page formats with no warning at all.
out=$(groff -mdoc -ww -z "$1" 2>&1) || { printf '%s\n' "$out"; exit 1; }
[ -z "$out" ] || { printf '%s\n' "$out"; exit 1; }
