#!/usr/bin/env bash
# Fails when a C++ source differs from .clang-format's style; lists what it would change.
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT=${CLANG_FORMAT:-$(command -v clang-format || command -v clang-format-14)}
git ls-files '*.cpp' '*.h' | xargs "$CLANG_FORMAT" --dry-run -Werror
