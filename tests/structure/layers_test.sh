#!/usr/bin/env bash
# The layer check: each kind of crossing it must refuse, a tree it must let pass, then the real one.
set -uo pipefail
check="$1"
project="$2"
fail() { echo "FAIL: $*"; exit 1; }

tree="$(mktemp -d)"
trap 'rm -rf "$tree" "$tree.out"' EXIT
mkdir -p "$tree"/src/{core,store,ui,documents,pages,search,reports,economics,app} "$tree"/tools/terral-x
printf '#include "core/error.h"\n#include "store/store.h"\n#include "ui/look.h"\n#include "pages/x.h"\n#include <QString>\n' >"$tree/src/pages/fine.cpp"
printf '#include "core/error.h"\n#include "pages/a.h"\n#include "reports/b.h"\n#include "search/c.h"\n' >"$tree/src/app/fine.cpp"
printf '#include "documents/printframe.h"\n#include <store/query.h>\n' >"$tree/src/economics/fine.hpp"
mkdir -p "$tree/src/store/sqlite"
printf '#include <sqlite3.h>\n' >"$tree/src/store/sqlite/engine.cpp"
printf '#include "tool.h"\n#include "reports/reportkinds.h"\n#include "store/store.h"\n' >"$tree/tools/terral-x/main.cpp"
printf 'add_library(terral_store STATIC store/a.cpp)\ntarget_link_libraries(terral_store PUBLIC terral_core\n  PRIVATE SQLite::SQLite3)\n' >"$tree/src/store/store.cmake"
printf 'add_library(terral_core STATIC core/a.cpp)\n' >"$tree/src/core/core.cmake"
printf 'add_library(terral_pages STATIC pages/a.cpp)\ntarget_link_libraries(terral_pages PUBLIC terral_store)\n' >"$tree/src/pages/pages.cmake"
printf 'add_library(terral_reports STATIC reports/a.cpp)\ntarget_link_libraries(terral_reports PUBLIC terral_store)\n' >"$tree/src/reports/reports.cmake"
printf 'add_executable(terral-x main.cpp)\ntarget_link_libraries(terral-x PRIVATE terral_reports)\n' >"$tree/tools/terral-x/CMakeLists.txt"
bash "$check" "$tree" >"$tree.out" 2>&1 || fail "a tree within the rules was refused: $(cat "$tree.out")"

expect_refused() { # file text reason [named as]
  local file="$1" named="${4:-$1:}"
  local saved=""
  [ -f "$tree/$file" ] && saved="$(cat "$tree/$file")"
  printf '%s\n' "$2" >"$tree/$file"
  if bash "$check" "$tree" >"$tree.out" 2>&1; then fail "$3 passed"; fi
  grep -qF "$named" "$tree.out" || fail "$3: the offending place ($named) is not named: $(cat "$tree.out")"
  if [ -n "$saved" ]; then printf '%s\n' "$saved" >"$tree/$file"; else rm "$tree/$file"; fi
}
expect_refused src/reports/page.cpp '#include "pages/recordpage.h"' "a report including a page header" src/reports/page.cpp:1:
expect_refused src/pages/search.h '  #  include "search/searchrun.h"' "a page header including a search header" src/pages/search.h:1:
expect_refused src/search/report.cpp '#include "reports/reportkinds.h"' "search including a report header" src/search/report.cpp:1:
expect_refused src/store/window.cpp '#include "ui/look.h"' "the store including the look" src/store/window.cpp:1:
expect_refused src/core/db.cpp '#include "store/store.h"' "core including the store" src/core/db.cpp:1:
expect_refused src/ui/page.cpp '#include "pages/boundcontrols.h"' "the look including a page" src/ui/page.cpp:1:
expect_refused src/search/bare.cpp '#include "services.h"' "a header not named from src/" src/search/bare.cpp:1:
expect_refused src/reports/angle.cpp '#include <pages/recordpage.h>' "an angle-bracket include across features" src/reports/angle.cpp:1:
expect_refused src/store/climb.cpp '#include "store/../pages/recordpage.h"' "a path climbing out with .." src/store/climb.cpp:1:
expect_refused src/search/view.hpp '#include "economics/seasoneconomics.h"' "a .hpp header across features" src/search/view.hpp:1:
expect_refused src/search/raw.cpp '#include <sqlite3.h>' "SQLite's header in a feature" src/search/raw.cpp:1:
expect_refused src/reports/economy.cpp '#include "economics/seasoneconomics.h"' "a report including an economics header" src/reports/economy.cpp:1:
expect_refused src/economics/report.cpp '#include "reports/reportkinds.h"' "economics including a report header" src/economics/report.cpp:1:
expect_refused src/store/tablecursor.cpp '#include "sqlite3.h"' "SQLite's header in the store outside its engine" src/store/tablecursor.cpp:1:
expect_refused src/documents/frame.cpp '#include "ui/look.h"' "the documents layer including the look" src/documents/frame.cpp:1:
expect_refused tools/terral-x/window.cpp '#include "pages/recordpage.h"' "a tool including a page" tools/terral-x/window.cpp:1:
expect_refused tools/terral-x/app.cpp '#include <app/mainwindow.h>' "a tool including the window" tools/terral-x/app.cpp:1:
expect_refused src/reports/reports.cmake 'add_library(terral_reports STATIC reports/a.cpp)
target_link_libraries(terral_reports PUBLIC terral_store
  terral_pages)' "a feature linking another feature" src/reports/reports.cmake
expect_refused tools/terral-x/CMakeLists.txt 'add_executable(terral-x main.cpp)
target_link_libraries(terral-x PRIVATE terral_reports SQLite::SQLite3)' "a tool linking SQLite" tools/terral-x/CMakeLists.txt
expect_refused tools/terral-x/CMakeLists.txt 'add_executable(terral-x main.cpp)
target_link_libraries(terral-x PRIVATE terral_pages)' "a tool linking the pages" tools/terral-x/CMakeLists.txt
expect_refused src/pages/pages.cmake 'add_library(terral_pages STATIC pages/a.cpp)
target_link_libraries(terral_pages PUBLIC terral_nowhere)' "a link to a library no layer adds" src/pages/pages.cmake
mkdir "$tree/src/extra"
if bash "$check" "$tree" >/dev/null 2>&1; then fail "a folder with no layer rule passed"; fi
rmdir "$tree/src/extra"
bash "$check" "$tree" >"$tree.out" 2>&1 || fail "the planted tree did not come back clean: $(cat "$tree.out")"

bash "$check" "$project" || fail "the program's own tree crosses its layers"
echo "layers hold"
