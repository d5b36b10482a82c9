#!/usr/bin/env bash
# The build's own refusal: a target sees only the headers of the layers it links. Each case
# preprocesses one include with a target's include folders and expects it found or not found.
# Usage: layers_build_test.sh COMPILER then, per target: NAME "DIRS;..." INCLUDE found|missing
set -uo pipefail
cxx="$1"; shift
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
while [ $# -ge 4 ]; do
  name="$1" dirs="$2" header="$3" expect="$4"; shift 4
  flags=()
  IFS=';' read -ra list <<<"$dirs"
  for d in "${list[@]}"; do [ -n "$d" ] && flags+=("-I$d"); done
  printf '#include "%s"\n' "$header" >"$work/probe.cpp"
  if "$cxx" -E -fPIC -std=c++17 "${flags[@]}" "$work/probe.cpp" -o /dev/null 2>"$work/err"; then
    [ "$expect" = found ] || fail "$name sees \"$header\", a layer it does not link"
  else
    [ "$expect" = missing ] || fail "$name does not see \"$header\": $(head -3 "$work/err")"
    grep -qF "$header: No such file" "$work/err" || fail "$name: \"$header\" failed for another reason: $(head -3 "$work/err")"
  fi
done
echo "the build keeps the layers apart"
