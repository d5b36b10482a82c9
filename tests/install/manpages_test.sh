#!/usr/bin/env bash
# The manual pages written at build time: each renders with no roff warning (a help line that
# begins with a dot or holds a backslash would otherwise be lost or misread), under its name,
# and holds every command its program's help lists.
set -euo pipefail
pages="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }
for name in terral terral-db terral-cli terral-iniciar; do
    page="$pages/$name.1.gz"
    [ -s "$page" ] || fail "$page missing"
    warnings=$(zcat "$page" | groff -k -man -Tutf8 -ww -z 2>&1) || fail "$name: groff failed"
    [ -z "$warnings" ] || fail "$name: $warnings"
    text=$(zcat "$page" | groff -k -man -Tutf8 -P-c 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g')
    grep -q "^NOME" <<<"$text" || fail "$name: no NOME section"
    grep -qE "^ *$name +\S+ +\S" <<<"$text" || fail "$name: no name line"
done
text=$(zcat "$pages/terral-db.1.gz" | groff -k -man -Tutf8 -P-c 2>/dev/null | sed 's/.\x08//g')
for command in criar demo verificar copia converter copiar-safra desfazer-copia usuario; do
    grep -q "^ *$command\b" <<<"$text" || fail "terral-db page lacks $command"
done
text=$(zcat "$pages/terral-cli.1.gz" | groff -k -man -Tutf8 -P-c 2>/dev/null | sed 's/.\x08//g')
for command in pesquisa relatorio economia; do
    grep -q "terral-cli $command --" <<<"$text" || fail "terral-cli page lacks the options of $command"
done
echo "manual pages render cleanly"
