#!/usr/bin/env bash
# Every document terral-cli writes is the same, byte for byte, from a file and from a server
# holding the same farm. Two farms: the demonstration farm moved from a file to the server, and a
# larger one made on the server and moved to a file (terral-db migrar, both ways).
# Usage: documents_identity.sh TERRAL-DB TERRAL-CLI   (TERRAL_TEST_BANCO names the server database)
set -uo pipefail
db_tool="$1"
cli="$2"
banco="${TERRAL_TEST_BANCO:-}"
if [ -z "$banco" ]; then
  echo "TERRAL_TEST_BANCO is not set: scripts/test.sh starts a server and sets it" >&2
  exit 1
fi
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 TZ=UTC
work="$(mktemp -d)"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$work"' EXIT
failures=0
compared=0

empty_server() {
  psql "$banco" -q -v ON_ERROR_STOP=1 -c "SET client_min_messages = warning; DROP SCHEMA IF EXISTS public CASCADE; CREATE SCHEMA public" \
    || { echo "cannot empty the server database" >&2; exit 1; }
}

# Runs one terral-cli command on the file (folder f) and on the server (folder s) and compares
# every document each wrote.
both() {
  local status_f status_s
  (cd "$work/f" && "$cli" "$@" >"$work/f.out" 2>"$work/f.err"); status_f=$?
  (cd "$work/s" && "$cli" "$@" --banco "$banco" >"$work/s.out" 2>"$work/s.err"); status_s=$?
  if [ "$status_f" != "$status_s" ]; then
    echo "DIFFERENT EXIT ($status_f / $status_s): $*"; cat "$work/s.err"; failures=$((failures + 1))
  fi
  # The messages name the folder each wrote to.
  sed -i "s|$work/s/|$work/f/|g" "$work/s.out" "$work/s.err"
  if ! cmp -s "$work/f.out" "$work/s.out" || ! cmp -s "$work/f.err" "$work/s.err"; then
    echo "DIFFERENT OUTPUT: $*"; diff "$work/f.err" "$work/s.err" | head -5; failures=$((failures + 1))
  fi
  for doc in "$work"/f/REL_*; do
    [ -e "$doc" ] || continue
    local name; name="$(basename "$doc")"
    compared=$((compared + 1))
    # A PDF is not the same bytes twice even from one file (the moment it was made, a font
    # stream): two are compared by size, pages and text as laid out.
    local a="$doc" b="$work/s/$name"
    case "$name" in
      *.PDF)
        a="$work/f.pdf.txt"; b="$work/s.pdf.txt"
        for side in f s; do
          { stat -c %s "$work/$side/$name"; pdfinfo "$work/$side/$name" | grep '^Pages:'; pdftotext -layout "$work/$side/$name" -; } \
            >"$work/$side.pdf.txt" 2>&1
        done ;;
    esac
    if ! cmp -s "$a" "$b"; then
      echo "DIFFERENT $name: $*"; failures=$((failures + 1))
      if [ -n "${TERRAL_KEEP_DIFFERENCES:-}" ]; then cp "$doc" "$TERRAL_KEEP_DIFFERENCES/f-$failures-$name"; cp "$work/s/$name" "$TERRAL_KEEP_DIFFERENCES/s-$failures-$name"; fi
      diff <(tr '<' '\n' <"$doc") <(tr '<' '\n' <"$work/s/$name" 2>/dev/null) | head -6
    fi
  done
  rm -f "$work"/f/REL_* "$work"/s/REL_*
}

every_document() {
  local contexts="TTalhoes THistorico TLavoura TSemente TFertilizante TDefensivo TOleo TResultado"
  for context in $contexts; do
    both pesquisa --contexto "$context" --formato csv
    both pesquisa --contexto "$context" --formato html
    local fields
    fields="$(cd "$work/f" && "$cli" pesquisa --contexto "$context" --campo '?' --formato csv 2>&1 | sed -n 's/.*Campos: //p' | sed 's/\.$//')"
    IFS=',' read -ra list <<<"$fields"
    for field in "${list[@]}"; do
      field="${field# }"
      [ "$field" = "(Todos)" ] && continue
      for text in a 1 ção; do
        both pesquisa --contexto "$context" --campo "$field" --texto "$text" --formato csv
      done
    done
  done
  for kind in "Planejamento da Safra" "Resultado da Safra" "Resultado da Lavoura" "Solicitação de Sementes" \
              "Solicitação de Fertilizantes" "Solicitação de Defensivo" "Solicitação de Óleo e Outras Despesas"; do
    for format in html pdf; do
      both relatorio --tipo "$kind" --formato "$format"
    done
    both relatorio --tipo "$kind" --safra 2024 --cultura o --talhao 1 --fornecedor a
  done
  for format in csv html pdf; do
    both economia --formato "$format"
    both economia --formato "$format" --safra 2024 --cultura ja
  done
}

mkdir -p "$work/f" "$work/s"

# The demonstration farm: a file, moved to the server.
empty_server
(cd "$work/f" && "$db_tool" demo >/dev/null) || { echo "terral-db demo failed" >&2; exit 1; }
"$db_tool" migrar "$work/f/TERRAL.mdb" "$banco" >"$work/migrar.out" || { cat "$work/migrar.out"; echo "migrar to the server failed" >&2; exit 1; }
every_document

# A larger farm made on the server, moved to a new file.
rm -f "$work/f/TERRAL.mdb"
empty_server
"$db_tool" demo --escala 2 --banco "$banco" >/dev/null || { echo "terral-db demo --banco failed" >&2; exit 1; }
"$db_tool" migrar "$banco" "$work/f/TERRAL.mdb" >"$work/migrar.out" || { cat "$work/migrar.out"; echo "migrar to a file failed" >&2; exit 1; }
every_document

echo "$compared documents compared, $failures difference(s)"
[ "$compared" -gt 200 ] || { echo "too few documents were written" >&2; exit 1; }
[ "$failures" -eq 0 ]
