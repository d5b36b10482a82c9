#!/usr/bin/env bash
# Fails when code or the build crosses the layers' rules: core stands alone; store and ui use
# core; documents, oldfile and farm use the store; the features (pages, search, reports, economics)
# use core, store, ui and documents, never each other; app uses everything; the command-line
# tools use what needs no window. An engine's or a format's own library is reached only by its
# folder. Checked: every include of ours, in quotes or angle brackets, in .h/.hpp/.cpp files of
# src/ and tools/, and every link a CMake file of src/ or tools/ declares.
# Usage: scripts/check-layers.sh [project folder]
set -uo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"

layers=" core store ui documents oldfile farm pages search reports economics app "

# Sets `rules` for a layer (empty for a folder with no rule); no subshell, as it runs per include.
allowed() {
  case "$1" in
    core) rules="core" ;;
    store) rules="core store" ;;
    ui) rules="core ui" ;;
    documents) rules="core store documents" ;;
    oldfile) rules="core store oldfile" ;;
    farm) rules="core store farm" ;;
    pages|search|reports|economics) rules="core store ui documents $1" ;;
    app) rules="*" ;;
    tools) rules="core store documents oldfile farm search reports economics tools" ;;
    *) rules="" ;;
  esac
}

# Where an outside library's headers and link names may appear (a path under src/).
# Sets `home`.
engine_home() {
  case "$1" in
    sqlite3.h|sqlite3ext.h|SQLite::SQLite3|sqlite3) home="store/sqlite" ;;
    libpq-fe.h|libpq/*|PostgreSQL::PostgreSQL|pq) home="store/postgres" ;;
    mdbtools.h|mdbsql.h|PkgConfig::LIBMDB|mdb) home="oldfile" ;;
    *) home="" ;;
  esac
}

status=0
refuse() { echo "$1"; status=1; }

# file (relative to root), line, header, layer of the file
check_include() {
  local file="$1" line="$2" header="$3" layer="$4" rules used home
  case "$header" in
    *.moc|ui_*.h|moc_*.cpp) return ;;
  esac
  if [[ "$header" == *..* || "$header" == /* ]]; then
    refuse "$file:$line: \"$header\" climbs out of its folder; name headers from src/"
    return
  fi
  engine_home "$header"
  if [ -n "$home" ]; then
    [[ "$file" == src/$home/* ]] || refuse "$file:$line: \"$header\" belongs in src/$home/ only"
    return
  fi
  used="${header%%/*}"
  if [[ "$header" != */* || "$layers" != *" $used "* ]]; then
    # A header of no layer: a library's own (<QString>), or, in tools, the tool's own file.
    return
  fi
  allowed "$layer"
  [ "$rules" = "*" ] && return
  [[ " $rules " == *" $used "* ]] || refuse "$file:$line: $layer includes \"$header\"; $layer may use only: $rules"
}

check_sources() { # folder layer
  local dir="$1" layer="$2" hit file rest line text header pattern='include[[:space:]]*([<"])([^>"]+)'
  while IFS= read -r hit; do
    file="${hit%%:*}"
    rest="${hit#*:}"
    line="${rest%%:*}"
    text="${rest#*:}"
    [[ "$text" =~ $pattern ]] || continue
    header="${BASH_REMATCH[2]}"
    if [ "$layer" != tools ] && [ "${BASH_REMATCH[1]}" = '"' ] && [[ "$header" != */* ]]; then
      case "$header" in *.moc|ui_*.h) ;; *)
        refuse "${file#"$root"/}:$line: \"$header\" is not named from src/ (for example \"$layer/$header\")" ;;
      esac
      continue
    fi
    check_include "${file#"$root"/}" "$line" "$header" "$layer"
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$dir" \
             --include='*.h' --include='*.hpp' --include='*.hh' --include='*.cpp' --include='*.cc' --include='*.cxx')
}

# Which layer each library of ours belongs to, from the CMake file that adds it.
declare -A target_layer
while IFS= read -r cm; do
  rel="${cm#"$root"/}"
  layer="tools"
  [[ "$rel" == src/* ]] && { layer="${rel#src/}"; layer="${layer%%/*}"; }
  [[ "$rel" == src/CMakeLists.txt ]] && continue
  for t in $(tr '\n' ' ' <"$cm" | grep -oE 'add_(library|executable)\([[:space:]]*[A-Za-z0-9_-]+' | sed -E 's/.*\([[:space:]]*//'); do
    target_layer[$t]="$layer"
  done
done < <(find "$root/src" "$root/tools" -name '*.cmake' -o -name CMakeLists.txt)

check_links() { # cmake file
  local cm="$1" rel layer call item used
  rel="${cm#"$root"/}"
  layer="tools"
  [[ "$rel" == src/* ]] && { layer="${rel#src/}"; layer="${layer%%/*}"; }
  [[ "$rel" == src/CMakeLists.txt ]] && return
  allowed "$layer"
  while IFS= read -r call; do
    for item in $call; do
      engine_home "$item"
      if [ -n "$home" ]; then
        # A folder's CMake file may link its own engine (store/store.cmake adds store/sqlite).
        [[ "$rel" == src/$home/* || "$rel" == src/${home%%/*}/${home%%/*}.cmake ]] ||
          refuse "$rel: links $item, which belongs to src/$home/ only"
        continue
      fi
      [[ "$item" == terral_* ]] || continue
      used="${target_layer[$item]:-}"
      [ -n "$used" ] || { refuse "$rel: links $item, which no CMake file of ours adds"; continue; }
      [ "$rules" = "*" ] && continue
      [[ " $rules " == *" $used "* ]] || refuse "$rel: $layer links $item ($used); $layer may use only: $rules"
    done
  done < <(tr '\n' ' ' <"$cm" | grep -oE 'target_link_libraries\([^)]*\)' |
           sed -E 's/^target_link_libraries\([[:space:]]*[A-Za-z0-9_-]+//; s/\)$//; s/\b(PUBLIC|PRIVATE|INTERFACE)\b//g')
}

for dir in "$root"/src/*/; do
  layer="$(basename "$dir")"
  allowed "$layer"
  if [ -z "$rules" ]; then
    refuse "src/$layer: a folder with no layer rule; add it to scripts/check-layers.sh"
    continue
  fi
  check_sources "$dir" "$layer"
done
[ -d "$root/tools" ] && check_sources "$root/tools" tools
while IFS= read -r cm; do check_links "$cm"; done < <(find "$root/src" "$root/tools" -name '*.cmake' -o -name CMakeLists.txt)
exit $status
