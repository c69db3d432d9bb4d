#!/usr/bin/env bash
# descriptors_are_constants.sh <library>: fails naming each provider descriptor of the library that its start-up
# makes. A descriptor is to be a constant the compiler lays out in the library's data; one whose initializer a
# compiler does not take as a constant lands zero-filled in .bss instead, for a static initialiser to fill at
# every start, without a word from the compiler (GCC did so with every autoDispose descriptor while a descriptor
# was not a literal type). Descriptors are the objects named ...Provider or ...Family (kName is a constant).
set -euo pipefail

library="$1"
[ -f "$library" ] || { echo "no library at $library" >&2; exit 1; }
made_at_start="$(nm -C --defined-only "$library" |
  awk '$2 == "b" || $2 == "B" { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' |
  sed 's/\[abi:[^]]*\]//g' |
  grep -E '(^|::)[a-z][A-Za-z0-9_]*(Provider|Family)$' | grep -vE '(^|::)k[A-Z]' | sort -u || true)"
if [ -n "$made_at_start" ]; then
  echo "descriptors made at start-up instead of laid out as constants:"
  echo "$made_at_start"
  exit 1
fi
echo "every descriptor of $(basename "$library") is a constant"
