#!/bin/sh
# Runs a test written in Python with Debian's /usr/bin/python3, or skips it
# where there is none.
#
#   python.sh SCRIPT [ARGUMENT...]
[ -x /usr/bin/python3 ] || { echo "no /usr/bin/python3: skipped"; exit 77; }
exec /usr/bin/python3 "$@"
