#!/usr/bin/env bash
# Set-up, build, start: everything needed on a fresh Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/app/vorinth "$@"
