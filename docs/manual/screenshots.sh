#!/usr/bin/env bash
# Takes the manual's screenshots from the real TERRAL window on the demo farm, under a virtual
# X server, and writes them to docs/manual/screenshots/. Run it after changing a page's look and
# commit the pictures, so that building the manual needs no X server.
# Usage: docs/manual/screenshots.sh [build folder]   (default: build)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
out="$here/screenshots"

missing=()
for tool in Xvfb:xvfb xdotool:xdotool import:imagemagick; do
  command -v "${tool%%:*}" >/dev/null 2>&1 || missing+=("${tool##*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Para tirar as capturas de tela instale os pacotes: ${missing[*]} (apt-get install ${missing[*]})." >&2
  exit 1
fi
for program in "$build/src/terral" "$build/tools/terral-db/terral-db"; do
  [ -x "$program" ] || { echo "Compile o TERRAL antes: falta $program." >&2; exit 1; }
done

work="$(mktemp -d)"
display=":$((90 + RANDOM % 9))"
cleanup() {
  if [ -n "${terral_pid:-}" ]; then kill "$terral_pid" 2>/dev/null || true; fi
  if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

cd "$work"
"$build/tools/terral-db/terral-db" demo >/dev/null
LANG=pt_BR.UTF-8 "$build/src/terral" >/dev/null 2>&1 &
terral_pid=$!

window=""
for _ in $(seq 100); do
  window="$(xdotool search --onlyvisible --name '^TERRAL - Planejamento de Safra$' 2>/dev/null | head -1)" && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "A janela do TERRAL não apareceu." >&2; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"   # X, Y, WIDTH, HEIGHT
sleep 1

# A click at a point of the window (its own coordinates), then time for the page to draw.
click() {
  xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1
  sleep 0.8
}
# Moves the pointer out of the way so no hint covers the page, then takes the window.
shoot() {
  xdotool mousemove --sync $((X + WIDTH - 2)) $((Y + HEIGHT - 2))
  sleep 0.6
  import -window "$window" "$out/$1.png"
  echo "$out/$1.png"
}
tile() { click $(($1 + 32)) $(($2 + 32)); }   # the centre of a 65-pixel tile at (left, top)
back() { tile 7 441; }

mkdir -p "$out"
shoot menu
tile 8 8;     shoot propriedade;   back
tile 8 76;    shoot configuracoes; back
tile 76 76;   shoot talhoes
click "${SEARCH_TILE_X:-716}" "${SEARCH_TILE_Y:-27}"; shoot pesquisa
tile 7 441;   back                  # the search page's back tile returns to the plots page
tile 144 76;  shoot historico;     back
tile 145 142; shoot lavoura;       back
tile 212 207; shoot sementes;      back
tile 280 207; shoot fertilizantes; back
tile 349 207; shoot defensivos;    back
tile 418 207; shoot oleo;          back
tile 281 276; shoot resultado;     back
tile 349 339; shoot relatorios;    back
tile 418 339; shoot economia
# The economics page lays itself out: its back arrow sits in the bottom-left corner.
click 34 $((HEIGHT - 34))
