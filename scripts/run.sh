#!/usr/bin/env bash
# Builds TERRAL and starts it through the same launcher the desktop menu uses: in ~/TERRAL (or
# $TERRAL_HOME), with the demo farm created there on the very first start.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh" run -DTERRAL_BUILD_TESTS=OFF
build="${TERRAL_BUILD:-$here/build}"
PATH="$build/src:$build/tools/terral-db:$build/tools/terral-cli:$PATH" exec "$here/packaging/terral-iniciar" "$@"
