#!/usr/bin/env bash
# Installs the Debian 12 packages a purpose needs and are missing, then configures and builds.
# Usage: scripts/setup.sh run|test|bench|package [extra cmake options]
#   run      what building and running TERRAL needs
#   test     that, for building and running the tests
#   bench    that, plus Google Benchmark
#   package  that, plus the desktop-entry and AppStream validators and what cpack's DEB generator uses
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
purpose="${1:-}"
[ $# -gt 0 ] && shift

build_packages=(build-essential cmake pkg-config qt6-base-dev qt6-svg-dev qt6-charts-dev libqt6opengl6-dev libsqlite3-dev libpq-dev libgl-dev mdbtools-dev)
# The tests read PDFs back with pdfinfo and pdftotext, old Access files with mdb-export and the
# manual pages with groff; the server tests run a throwaway PostgreSQL cluster (scripts/pg-cluster.sh).
test_packages=(poppler-utils mdbtools groff-base postgresql postgresql-client)
run_packages=(qt6-image-formats-plugins qt6-translations-l10n xdg-utils libmdb3 libpq5)
case "$purpose" in
  run)      packages=("${build_packages[@]}" "${run_packages[@]}") ;;
  test)     packages=("${build_packages[@]}" "${run_packages[@]}" "${test_packages[@]}") ;;
  bench)    packages=("${build_packages[@]}" "${run_packages[@]}" libbenchmark-dev sqlite3) ;;
  package)  packages=("${build_packages[@]}" "${run_packages[@]}" desktop-file-utils appstream dpkg-dev file lintian) ;;
  *) echo "Uso: scripts/setup.sh run|test|bench|package [opções do cmake]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  cannot() {
    echo "Faltam pacotes do Debian; peça a quem administra o computador para instalar: ${missing[*]} (apt-get install ${missing[*]})." >&2
    exit 1
  }
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    # Without sudo, or without a terminal for its password, nothing can be installed from here.
    if command -v sudo >/dev/null 2>&1 && { sudo -n true 2>/dev/null || [ -t 0 ]; }; then
      sudo=(sudo)
    else
      cannot
    fi
  fi
  echo "Instalando: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq || cannot
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" || cannot
fi

build="${TERRAL_BUILD:-$here/build}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
