#!/usr/bin/env bash
# Fails when a header is included across the layers' rules: core stands alone; store and ui use
# core; the features (pages, search, reports) use store, core and ui, never each other; app uses
# everything; oldfile (the earlier version's Access file, read once) uses store and core. Every
# header of ours is named from src/ ("core/services.h").
# Usage: scripts/check-layers.sh [src folder]
set -uo pipefail
src="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src}"

allowed() {
  case "$1" in
    core) echo "core" ;;
    store) echo "core store" ;;
    oldfile) echo "core store oldfile" ;;
    ui) echo "core ui" ;;
    pages|search|reports) echo "core store ui $1" ;;
    app) echo "*" ;;
    *) echo "" ;;
  esac
}

status=0
for dir in "$src"/*/; do
  layer="$(basename "$dir")"
  rules="$(allowed "$layer")"
  if [ -z "$rules" ]; then
    echo "$layer: a folder with no layer rule; add it to scripts/check-layers.sh"
    status=1
    continue
  fi
  while IFS= read -r hit; do
    file="${hit%%:*}"
    rest="${hit#*:}"
    line="${rest%%:*}"
    header="$(sed -E 's/^[^"]*"([^"]+)".*/\1/' <<<"${rest#*:}")"
    case "$header" in
      *.moc|ui_*.h) continue ;;
    esac
    if [[ "$header" != */* ]]; then
      echo "$file:$line: \"$header\" is not named from src/ (for example \"$layer/$header\")"
      status=1
      continue
    fi
    used="${header%%/*}"
    [ "$rules" = "*" ] && continue
    if [[ " $rules " != *" $used "* ]]; then
      echo "$file:$line: $layer includes \"$header\"; $layer may use only: $rules"
      status=1
    fi
  done < <(grep -rnE '^\s*#\s*include\s*"' "$dir" --include='*.h' --include='*.cpp')
done
exit $status
