#!/usr/bin/env bash
# Builds TERRAL with its tests and runs every test (GUI tests on the offscreen platform).
# Usage: scripts/test.sh [extra cmake options]   (TERRAL_BUILD names another build folder)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh" test -DTERRAL_BUILD_TESTS=ON "$@"
build="${TERRAL_BUILD:-$here/build}"
# The server tests (label "server") run against a throwaway PostgreSQL cluster of this run's own,
# stopped on the way out, also on failure. When it cannot start, they fail for want of it.
cluster="$(mktemp -d /tmp/terral-pg.XXXXXX)"
trap 'bash "$here/scripts/pg-cluster.sh" down "$cluster" || true' EXIT
if TERRAL_TEST_BANCO="$(bash "$here/scripts/pg-cluster.sh" up "$cluster")"; then
  export TERRAL_TEST_BANCO
else
  echo "O servidor PostgreSQL de teste não iniciou: os testes do servidor vão falhar." >&2
  unset TERRAL_TEST_BANCO
fi
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 300
