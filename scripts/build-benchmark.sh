#!/usr/bin/env bash
# Measures the build: a fresh build's wall time and summed compile time, and the rebuild after touching
# one source file. The compiler cache is switched off so the figures are the compiler's own.
#   scripts/build-benchmark.sh [build-dir] [extra cmake arguments...]
# It builds the Develop type, as scripts/dev.sh does; pass -DCMAKE_BUILD_TYPE=... to measure another.
# The build folder is made afresh (default: a temporary folder, removed afterwards).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-}"
shift || true
keep=1
if [ -z "$dir" ]; then
  dir="$(mktemp -d)"
  keep=0
fi
rm -rf "$dir"
mkdir -p "$dir"
trap '[ "$keep" = 1 ] || rm -rf "$dir"' EXIT

export CCACHE_DISABLE=1
jobs="$(nproc)"

# Summed time of the steps in .ninja_log newer than the given start (milliseconds since the build began).
summed() {
  awk -v pattern="$1" 'NR > 1 && $4 ~ pattern { s += $2 - $1 } END { printf "%.0f", s / 1000 }' "$dir/.ninja_log"
}

cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Develop "$@" >/dev/null
start=$(date +%s.%N)
cmake --build "$dir" --parallel "$jobs" >/dev/null
end=$(date +%s.%N)
fresh=$(echo "$end - $start" | bc)

units_lib=$(awk 'NR > 1 && $4 ~ /^src\/.*\.o$/' "$dir/.ninja_log" | wc -l)
units_test=$(awk 'NR > 1 && $4 ~ /^tests\/.*\.o$/' "$dir/.ninja_log" | wc -l)
sum_lib=$(summed '^src/.*\.o$')
sum_test=$(summed '^tests/.*\.o$')
sum_all=$(summed '\.o$')

# One library source that many tests depend on only through the library archive.
touched="$root/src/utils/text.cpp"
touch "$touched"
start=$(date +%s.%N)
cmake --build "$dir" --parallel "$jobs" >/dev/null
end=$(date +%s.%N)
rebuild=$(echo "$end - $start" | bc)

printf 'cores                 %s\n' "$jobs"
printf 'fresh build wall      %.0f s\n' "$fresh"
printf 'summed compile, all   %s s\n' "$sum_all"
printf 'library units         %s (%s s summed)\n' "$units_lib" "$sum_lib"
printf 'test units            %s (%s s summed)\n' "$units_test" "$sum_test"
printf 'rebuild after touching %s: %.0f s\n' "${touched#"$root"/}" "$rebuild"
