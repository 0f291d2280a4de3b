#!/usr/bin/env bash
# Configures and builds Vorinth in ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
# A rebuild after switching branches or cloning again reuses what ccache already compiled.
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build build -j"$(nproc)"
