#!/usr/bin/env bash
# The tests whose code runs on more than one thread (the store's connections, search, the
# economics page's worker), built with ThreadSanitizer and run; a race fails the run.
# Usage: scripts/threads.sh [extra cmake options]   (TERRAL_BUILD names another build folder)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TERRAL_BUILD:-$here/build-threads}"
tests=(tst_store tst_cursorwindows tst_searchrun tst_searchexport tst_economics tst_economicspage)
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTERRAL_BUILD_TESTS=ON \
  -DTERRAL_SANITIZE=thread "$@" >/dev/null
cmake --build "$build" -j2 --target "${tests[@]}"
cd "$build"
pattern="^($(IFS='|'; echo "${tests[*]}"))\$"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$here/tests/threads/tsan.supp" \
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600 -R "$pattern"
