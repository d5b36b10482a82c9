#!/usr/bin/env bash
# Retakes the screenshots in docs/manual/screenshots/ from the program as built (terral-screens,
# offscreen, on the demo farm): the ones the Markdown shows when read in the repository. The
# package's manual takes its own at every build, so it never shows an older window.
# Usage: docs/manual/screenshots.sh [build folder]   (default: build)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
cmake --build "$build" --target terral-screens terral-db -j2
QT_QPA_PLATFORM=offscreen "$build/src/terral-screens" "$build/tools/terral-db/terral-db" "$here/screenshots"
