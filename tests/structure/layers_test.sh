#!/usr/bin/env bash
# The layer check: each kind of crossing it must refuse, one it must let pass, then the real tree.
set -uo pipefail
check="$1"
src="$2"
fail() { echo "FAIL: $*"; exit 1; }

tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{core,store,ui,documents,pages,search,reports,economics,app}
printf '#include "core/error.h"\n#include "store/store.h"\n#include "ui/look.h"\n#include "pages/x.h"\n#include <QString>\n' >"$tree/pages/fine.cpp"
printf '#include "core/error.h"\n#include "pages/a.h"\n#include "reports/b.h"\n#include "search/c.h"\n' >"$tree/app/fine.cpp"
bash "$check" "$tree" >"$tree.out" 2>&1 || fail "a tree within the rules was refused: $(cat "$tree.out")"

expect_refused() { # folder file text reason
  printf '%s\n' "$3" >"$tree/$1/$2"
  if bash "$check" "$tree" >"$tree.out" 2>&1; then fail "$4 passed"; fi
  grep -q "$1/$2:1:" "$tree.out" || fail "$4: the offending line is not named: $(cat "$tree.out")"
  rm "$tree/$1/$2"
}
expect_refused reports page.cpp '#include "pages/recordpage.h"' "a report including a page header"
expect_refused pages search.h '  #  include "search/searchrun.h"' "a page header including a search header"
expect_refused search report.cpp '#include "reports/reportkinds.h"' "search including a report header"
expect_refused store window.cpp '#include "ui/look.h"' "the store including the look"
expect_refused reports economics.cpp '#include "economics/seasoneconomics.h"' "a report including an economics header"
expect_refused economics report.h '#include "reports/reportkinds.h"' "economics including a report header"
expect_refused documents page.cpp '#include "ui/look.h"' "the shared documents including the look"
expect_refused core db.cpp '#include "store/store.h"' "core including the store"
expect_refused ui page.cpp '#include "pages/boundcontrols.h"' "the look including a page"
expect_refused search bare.cpp '#include "services.h"' "a header not named from src/"
mkdir "$tree/extra"
if bash "$check" "$tree" >/dev/null 2>&1; then fail "a folder with no layer rule passed"; fi
rmdir "$tree/extra"

bash "$check" "$src" || fail "the program's own tree crosses its layers"
echo "layers hold"
