#!/usr/bin/env bash
# Configures and builds Vorinth in ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
# A rebuild after switching branches or cloning again reuses what ccache already compiled.
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
# CI sets VORINTH_WARNINGS_AS_ERRORS=ON (.ci/run); a user's build stays lenient, so that a newer
# compiler's new warning does not stop it. Passed every time, so the cached value follows the caller.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DCMAKE_COMPILE_WARNING_AS_ERROR="${VORINTH_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build build -j"$(nproc)"
