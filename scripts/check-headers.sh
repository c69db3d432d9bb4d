#!/usr/bin/env bash
# Every header compiles on its own: each one of src/, server/ and tests/ is parsed alone (no precompiled header,
# nothing included before it) with its target's flags from the build folder's compile_commands.json, so a header
# that uses what it does not include fails here instead of in the build of whoever includes it first. Each is
# included from a unit of one line, as a source includes it, so its #pragma once holds (a header that a header it
# includes includes back, as providers/ref.h and providers/async_build.h do, is read once).
#   scripts/check-headers.sh [build folder] [header ...]   (default build/, every header)
# MAROVANE_JOBS sets how many parse at once (default one per core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift || true
[ -f "$build/compile_commands.json" ] || { echo "check-headers: no $build/compile_commands.json (configure first)" >&2; exit 2; }
jobs="${MAROVANE_JOBS:-$(nproc)}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One command line a tree: the first unit compiled of that tree's main target (the local platform's test program
# for tests/server/, which includes from server/), without its precompiled header, its output and its source.
python3 - "$build/compile_commands.json" "$root" "$work" <<'PY'
import json, shlex, sys
commands, root, work = sys.argv[1:4]
targets = {"src": "marovane_lib.dir", "server": "marovane_server_lib.dir", "tests_server": "server_tests.dir",
    "tests": "marovane_test_support.dir"}
found = {}
for entry in json.load(open(commands)):
    for tree, target in targets.items():
        if tree not in found and "/" + target + "/" in entry["command"]:
            found[tree] = entry["command"]
for tree, command in found.items():
    words = shlex.split(command)
    kept, skip = [], 0
    for i, word in enumerate(words):
        if skip:
            skip -= 1
            continue
        if word in ("-o", "-c"):
            skip = 1
            continue
        if word == "-Xclang" and i + 1 < len(words) and words[i + 1] in ("-include-pch", "-include"):
            skip = 3
            continue
        if word in ("-include", "-include-pch") or word.startswith("-Winvalid-pch"):
            skip = 1 if word != "-Winvalid-pch" else 0
            continue
        if word.endswith(".gch") or word.endswith(".pch") or word.endswith("cmake_pch.hxx"):
            continue
        kept.append(word)
    with open(f"{work}/{tree}.flags", "w") as out:
        out.write(" ".join(shlex.quote(w) for w in kept))
PY

if [ $# -gt 0 ]; then
  printf '%s\n' "$@" > "$work/headers"
else
  (cd "$root" && git ls-files 'src/*.h' 'server/*.h' 'tests/*.h') > "$work/headers"
fi

export root work
parse() {
  local header="$1" tree flags
  tree="${header%%/*}"
  [[ "$header" != tests/server/* ]] || tree=tests_server
  [ -f "$work/$tree.flags" ] || return 0
  flags="$(cat "$work/$tree.flags")"
  if ! out="$(cd "$root" && printf '#include "%s"\n' "$root/$header" | eval "$flags" -fsyntax-only -x c++ - 2>&1)"; then
    printf '%s\n%s\n' "check-headers: $header does not compile on its own:" "$(printf '%s\n' "$out" | grep -m 3 'error')" > "$work/failed.$(echo "$header" | tr / _)"
  fi
}
export -f parse
xargs -a "$work/headers" -P "$jobs" -I{} bash -c 'parse "$1"' _ {}
if compgen -G "$work/failed.*" >/dev/null; then
  cat "$work"/failed.*
  echo "check-headers: $(ls "$work"/failed.* | wc -l) of $(wc -l < "$work/headers") headers do not compile on their own"
  exit 1
fi
echo "check-headers: $(wc -l < "$work/headers") headers compile on their own"
