#!/bin/sh
# A test that cannot be built here: says why, and skips.
#
#   skip.sh REASON
echo "$1: skipped"
exit 77
