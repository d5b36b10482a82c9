#!/usr/bin/env bash
# Builds TERRAL with its tests and runs every test (GUI tests on the offscreen platform).
# Usage: scripts/test.sh [extra cmake options]   (TERRAL_BUILD names another build folder)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh" test -DTERRAL_BUILD_TESTS=ON "$@"
build="${TERRAL_BUILD:-$here/build}"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 300
