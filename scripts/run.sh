#!/usr/bin/env bash
# Builds TERRAL, creates the demo farm in the working folder when there is no database, starts the program.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh" -DTERRAL_BUILD_TESTS=OFF
build="${TERRAL_BUILD:-$here/build}"
work="${TERRAL_HOME:-$HOME/TERRAL}"
mkdir -p "$work"
cd "$work"
if [ ! -e TERRAL.mdb ]; then
  "$build/tools/terral-db/terral-db" demo
fi
exec "$build/src/terral"
