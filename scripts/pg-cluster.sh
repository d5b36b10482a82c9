#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the server tests: run by the postgres user, listening only on
# a Unix socket in a temporary folder, no systemd.
#   scripts/pg-cluster.sh up [FOLDER]    starts it; prints the connection string (host=FOLDER dbname=terral)
#   scripts/pg-cluster.sh down [FOLDER]  stops it and removes FOLDER
#   scripts/pg-cluster.sh stop FOLDER    kills it as a crash would (pg_ctl stop -m immediate), data kept
#   scripts/pg-cluster.sh start FOLDER   starts a stopped one again, with the options it had
# On the socket only the postgres superuser is trusted; every other role gives its password
# (scram-sha-256), as on a cooperative's server.
# Commits are not synced to disk unless TERRAL_PG_FSYNC=on (for measuring posts); TERRAL_PG_OPTIONS
# adds server options (-c name=value ...) to "up", kept for "start".
# FOLDER defaults to $TERRAL_PG_DIR, or a new folder under /tmp. Every cluster has its own folder,
# so several runs (normal and sanitizer builds) can each start theirs.
set -euo pipefail
action="${1:-}"
dir="${2:-${TERRAL_PG_DIR:-}}"

bin=""
for candidate in "${TERRAL_PG_BIN:-}" /usr/lib/postgresql/*/bin; do
  if [ -n "$candidate" ] && [ -x "$candidate/pg_ctl" ]; then bin="$candidate"; fi
done
if [ -z "$bin" ]; then
  echo "pg-cluster: PostgreSQL não está instalado (falta pg_ctl); instale o pacote postgresql." >&2
  exit 1
fi

# initdb and pg_ctl refuse to run as root: they run as postgres, or as the caller when not root.
as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$action" in
  up)
    if [ -z "$dir" ]; then dir="$(mktemp -d /tmp/terral-pg.XXXXXX)"; fi
    mkdir -p "$dir"
    chmod 755 "$dir"
    if [ "$(id -u)" = 0 ]; then chown postgres: "$dir"; fi
    as_owner "$bin/initdb" -D "$dir/data" --auth=trust --locale=C.UTF-8 --encoding=UTF8 --no-sync -U postgres >"$dir/initdb.log" 2>&1 \
      || { cat "$dir/initdb.log" >&2; exit 1; }
    printf '%s\n' "local all postgres trust" "local all all scram-sha-256" >"$dir/data/pg_hba.conf"
    # The options, kept for a start after a stop.
    echo "-k $dir -c listen_addresses='' -c fsync=${TERRAL_PG_FSYNC:-off} -c password_encryption=scram-sha-256${TERRAL_PG_OPTIONS:+ $TERRAL_PG_OPTIONS}" >"$dir/options"
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -o "$(cat "$dir/options")" start >/dev/null \
      || { cat "$dir/server.log" >&2; exit 1; }
    as_owner "$bin/createdb" -h "$dir" -U postgres terral
    echo "host=$dir user=postgres dbname=terral"
    ;;
  down)
    if [ -z "$dir" ]; then echo "pg-cluster: diga a pasta do cluster" >&2; exit 2; fi
    if [ -f "$dir/data/postmaster.pid" ]; then
      as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null || true
    fi
    rm -rf "$dir"
    ;;
  stop)
    if [ -z "$dir" ]; then echo "pg-cluster: diga a pasta do cluster" >&2; exit 2; fi
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null
    ;;
  start)
    if [ -z "$dir" ]; then echo "pg-cluster: diga a pasta do cluster" >&2; exit 2; fi
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -o "$(cat "$dir/options")" start >/dev/null \
      || { tail -n 20 "$dir/server.log" >&2; exit 1; }
    ;;
  *)
    echo "Uso: scripts/pg-cluster.sh up|down|stop|start [PASTA]" >&2
    exit 2
    ;;
esac
