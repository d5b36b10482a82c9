#!/usr/bin/env bash
# The desktop launcher: working folder, demo farm on the very first start only, what it says,
# and that it hands over to terral in that folder. A stand-in terral records where it ran.
# Usage: launcher_test.sh TERRAL-DB LAUNCHER
set -euo pipefail
terral_db="$1"
launcher="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { local what="$1"; shift; if "$@"; then echo "PASS: $what"; else fail "$what"; fi; }

# An installation: the launcher beside terral and terral-db, as bin/ holds them.
bin="$tmp/bin"
mkdir -p "$bin" "$tmp/tools"
cp "$launcher" "$bin/terral-iniciar"
cat > "$bin/terral" <<'EOS'
#!/bin/sh
{ pwd; printf '%s\n' "$@"; } > "$TERRAL_TEST_RECORD"
EOS
ln -s "$(cd "$(dirname "$terral_db")" && pwd)/$(basename "$terral_db")" "$bin/terral-db"
# The desktop's notifier, recording what it was asked to show.
cat > "$tmp/tools/notify-send" <<'EOS'
#!/bin/sh
printf '%s\n' "$*" >> "$TERRAL_TEST_NOTIFIED"
EOS
chmod +x "$bin/terral" "$tmp/tools/notify-send"
export TERRAL_TEST_RECORD="$tmp/record" TERRAL_TEST_NOTIFIED="$tmp/notified"
# The launcher sees only the notifier and the basic commands, never an installed terral.
mkdir -p "$tmp/sys"
for c in dirname mkdir sh; do ln -s "$(command -v "$c")" "$tmp/sys/$c"; done
lpath="$tmp/tools:$tmp/sys"

# run VAR=value... LAUNCHER [ARGS]: the launcher with a clean environment apart from the given variables.
run() {
  rm -f "$TERRAL_TEST_RECORD" "$TERRAL_TEST_NOTIFIED"
  env -i PATH="$lpath" HOME="$tmp/nohome" TERRAL_TEST_RECORD="$TERRAL_TEST_RECORD" \
    TERRAL_TEST_NOTIFIED="$TERRAL_TEST_NOTIFIED" "$@" > "$tmp/out" 2>&1
}

# 1. First start in a folder that does not exist yet, two levels deep.
work="$tmp/farm/TERRAL"
check "first start succeeds" run TERRAL_HOME="$work" "$bin/terral-iniciar" -platform offscreen
check "first start creates the folder and the demo farm" test -s "$work/TERRAL.mdb"
check "the demo farm is a TERRAL database" bash -c "cd '$work' && '$terral_db' verificar >/dev/null"
check "first start says so" grep -q "fazenda de demonstração foi criada em \"$work\"" "$tmp/out"
check "first start notifies the desktop" grep -q "fazenda de demonstração" "$tmp/notified"
check "terral runs in the working folder" test "$(head -1 "$TERRAL_TEST_RECORD")" = "$work"
check "terral gets the launcher's arguments" test "$(tail -n +2 "$TERRAL_TEST_RECORD" | tr '\n' ' ')" = "-platform offscreen "

# 2. Later starts leave the farm alone and say nothing.
echo "marca" > "$work/nota.txt"
before="$(cksum < "$work/TERRAL.mdb")"
check "second start succeeds" run TERRAL_HOME="$work" "$bin/terral-iniciar"
check "second start keeps the database" test "$(cksum < "$work/TERRAL.mdb")" = "$before"
check "second start says nothing" test ! -s "$tmp/out"
check "second start does not notify" test ! -e "$tmp/notified"
check "second start runs terral in the folder" test "$(head -1 "$TERRAL_TEST_RECORD")" = "$work"

# 3. Without TERRAL_HOME the folder is ~/TERRAL.
mkdir -p "$tmp/home"
check "start without TERRAL_HOME" run HOME="$tmp/home" "$bin/terral-iniciar"
check "the demo farm is made in ~/TERRAL" test -s "$tmp/home/TERRAL/TERRAL.mdb"
check "terral runs in ~/TERRAL" test "$(head -1 "$TERRAL_TEST_RECORD")" = "$tmp/home/TERRAL"

# 4. A farm of one's own is never replaced by the demo.
mine="$tmp/mine"
mkdir -p "$mine"
cp "$work/TERRAL.mdb" "$mine/TERRAL.mdb"
printf 'x' >> "$mine/TERRAL.mdb"
own="$(cksum < "$mine/TERRAL.mdb")"
check "start on one's own farm" run TERRAL_HOME="$mine" "$bin/terral-iniciar"
check "one's own farm is untouched" test "$(cksum < "$mine/TERRAL.mdb")" = "$own"
check "nothing said about a demo farm" test ! -s "$tmp/out"

# 5. A working folder that cannot be one: the launcher stops and says why; terral does not start.
touch "$tmp/a-file"
if run TERRAL_HOME="$tmp/a-file" "$bin/terral-iniciar"; then fail "a file as working folder is refused"; else echo "PASS: a file as working folder is refused"; fi
check "the refusal names the folder" grep -q "pasta de trabalho \"$tmp/a-file\"" "$tmp/out"
check "the refusal reaches the desktop" grep -q "pasta de trabalho" "$tmp/notified"
check "terral does not start" test ! -e "$TERRAL_TEST_RECORD"

# 6. A demo farm that cannot be made: stop and say so.
broken="$tmp/broken-bin"
mkdir -p "$broken"
cp "$bin/terral-iniciar" "$bin/terral" "$broken/"
printf '#!/bin/sh\necho "disco cheio" >&2\nexit 1\n' > "$broken/terral-db"
chmod +x "$broken/terral-db"
if run TERRAL_HOME="$tmp/new" "$broken/terral-iniciar"; then fail "a failed demo farm stops the launcher"; else echo "PASS: a failed demo farm stops the launcher"; fi
check "the failure is told with terral-db's own reason" grep -q "disco cheio" "$tmp/out"
check "the failure is told in Portuguese" grep -q "Não foi possível criar a fazenda de demonstração" "$tmp/out"
check "terral does not start without a database" test ! -e "$TERRAL_TEST_RECORD"

# 7. Started from the source tree (scripts/run.sh): the programs come from PATH.
check "launcher outside bin/ finds the programs on PATH" \
  run TERRAL_HOME="$work" PATH="$bin:$lpath" sh "$launcher"
check "and runs that terral" test "$(head -1 "$TERRAL_TEST_RECORD")" = "$work"
if run TERRAL_HOME="$work" sh "$launcher"; then
  fail "no terral anywhere is an error"
else
  check "no terral anywhere is named" grep -q '"terral" não foi encontrado' "$tmp/out"
fi

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
