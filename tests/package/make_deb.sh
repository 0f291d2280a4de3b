#!/usr/bin/env bash
# Builds the package the way the README says, into a folder of its own for the other tests.
#   make_deb.sh BUILD_DIR OUT_DIR EXPECTED_DEB
set -euo pipefail
build=$1 out=$2 deb=$3
rm -rf "$out"
SECONDS=0
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" > "$out.log" 2>&1 || { cat "$out.log"; exit 1; }
[ -f "$deb" ] || { echo "FAIL: no $deb"; ls "$out"; exit 1; }
echo "built $(basename "$deb") in $SECONDS s"
