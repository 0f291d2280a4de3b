#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy's checks) over every C++ source of ours; fails on any finding.
# It configures a build folder of its own (build-tidy, or BUILD=folder): without precompiled
# headers, which clang cannot read from GCC, and compiles nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD:-build-tidy}
cmake -S . -B "$build" -DVORINTH_PCH=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
build=$(realpath "$build")
tidy=${CLANG_TIDY:-$(command -v clang-tidy-14 || command -v clang-tidy)}
runner=${RUN_CLANG_TIDY:-$(command -v run-clang-tidy-14 || command -v run-clang-tidy)}
folders='about|app|base|bench|cli|cups|export|kaleidoscope|pattern|platform|polyhedra|render|settings|sheet|tests|ui'
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Our folders only: generated sources (moc, the version record) live in the build folder. Our
# headers are reached through the build's include links, so those count as ours too.
# Compiler warnings are the build's (GCC's flags); clang's own differ, so they are off here.
"$runner" -clang-tidy-binary "$tidy" -p "$build" -j "${JOBS:-$(nproc)}" -quiet -extra-arg=-Wno-everything \
    -header-filter="^($root|$build/include/[a-z]+)/($folders)/" "^$root/($folders)/" >"$log" 2>&1 || true
# The runner's own exit status does not tell findings from noise: count what it printed, each
# place once (a header's finding comes again with every file that includes it).
sed -i 's/\x1b\[[0-9;]*m//g' "$log"
grep -E '(warning|error): ' "$log" | sed "s|^$build/include/[a-z]*/||; s|^$root/||" | sort -u >"$log.found" || true
trap 'rm -f "$log" "$log.found"' EXIT
cat "$log.found"
findings=$(wc -l <"$log.found")
echo "clang-tidy: $findings finding(s)"
[[ $findings -eq 0 ]]
