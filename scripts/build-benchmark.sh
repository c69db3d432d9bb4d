#!/usr/bin/env bash
# Measures the build as scripts/dev.sh makes it (the Develop type, clang unless MAROVANE_CXX says otherwise), with
# the compiler cache off so the figures are the compiler's own:
#   - a fresh build's wall time and summed compile time (library, tests, the rest), beside the lines of code;
#   - a build with nothing changed;
#   - touching one library source, rebuilding and running the test program of that area.
#   scripts/build-benchmark.sh [build-dir] [extra cmake arguments...]
# On fewer cores: taskset -c 0,1 scripts/build-benchmark.sh. With MAROVANE_BENCH_TESTS=1 it also runs every test
# once and prints the time ctest took.
# The build folder is made afresh (default: a temporary folder, removed afterwards).
# Each compile step's CPU time (user and system) is recorded as well: on a machine that others load, the steps'
# elapsed times grow with the load, their CPU times hardly.
set -euo pipefail

# The compiler launcher of the measured build: runs one compile step and records its CPU time and output.
if [ "${1:-}" = --time-step ]; then
  shift
  output=""
  previous=""
  for argument in "$@"; do
    [ "$previous" = -o ] && output="$argument"
    previous="$argument"
  done
  status=0
  "$@" || status=$?
  # The second line of `times`: the children's user and system time, e.g. "0m12.345s 0m0.678s". Written to a
  # file from this shell itself: a subshell would count none of this shell's children.
  times >"$MAROVANE_BENCH_CPU_LOG.$$"
  { read -r _; read -r user system; } <"$MAROVANE_BENCH_CPU_LOG.$$"
  rm -f "$MAROVANE_BENCH_CPU_LOG.$$"
  seconds() { awk -v t="$1" 'BEGIN { split(t, p, "m"); sub("s", "", p[2]); printf "%.3f", p[1] * 60 + p[2] }'; }
  printf '%s %s %s\n' "$(seconds "$user")" "$(seconds "$system")" "$output" >>"$MAROVANE_BENCH_CPU_LOG"
  exit "$status"
fi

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
export MAROVANE_BENCH_CPU_LOG="$dir/compile-cpu.log"
cxx="$(command -v "${MAROVANE_CXX:-clang++}")"
. "$root/scripts/build-jobs.sh"
build_jobs "$cxx" OFF
jobs="$build_jobs_count"
echo "build-benchmark: $jobs compile jobs ($build_jobs_reason)"

now() { date +%s.%N; }
since() { echo "$(now) - $1" | bc; }
# Summed time (s) and count of the .ninja_log steps whose output matches the pattern.
summed() {
  awk -v pattern="$1" 'NR > 1 && $4 ~ pattern { s += $2 - $1; n++ } END { printf "%.0f s in %d steps", s / 1000, n }' \
    "$dir/.ninja_log"
}
# Summed CPU time (s) of the fresh build's compile steps whose output matches the pattern.
cpu() {
  awk -v pattern="$1" '$3 ~ pattern { s += $1 + $2 } END { printf "%.0f s CPU", s }' "$cpu_fresh"
}
lines() { find "$root/$1" \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 cat | wc -l; }

cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Develop -DCMAKE_CXX_COMPILER="$cxx" \
  "-DCMAKE_CXX_COMPILER_LAUNCHER=$root/scripts/build-benchmark.sh;--time-step" "$@" >/dev/null
start=$(now)
cmake --build "$dir" --parallel "$jobs" >/dev/null
fresh=$(since "$start")
log_fresh="$dir/.ninja_log.fresh"
cp "$dir/.ninja_log" "$log_fresh"
cpu_fresh="$dir/compile-cpu.log.fresh"
cp "$MAROVANE_BENCH_CPU_LOG" "$cpu_fresh"

start=$(now)
cmake --build "$dir" --parallel "$jobs" >/dev/null
unchanged=$(since "$start")

# One library source that the utilities' tests cover.
touched="$root/src/utils/text.cpp"
touch "$touched"
start=$(now)
cmake --build "$dir" --parallel "$jobs" >/dev/null
(cd "$dir" && ctest -R '^utils_' --output-on-failure >/dev/null)
touched_run=$(since "$start")

tests_line=""
if [ "${MAROVANE_BENCH_TESTS:-0}" = 1 ]; then
  start=$(now)
  (cd "$dir" && QT_QPA_PLATFORM=offscreen TZ=Asia/Shanghai ctest --parallel "$jobs" --timeout 600 >/dev/null)
  tests_line=$(printf 'every test (ctest)    %.0f s' "$(since "$start")")
fi

cp "$log_fresh" "$dir/.ninja_log"
printf 'compiler              %s\n' "$("$cxx" --version | head -1)"
printf 'cores                 %s\n' "$jobs"
printf 'lines of code         src %s, tests %s\n' "$(lines src)" "$(lines tests)"
printf 'fresh build wall      %.0f s\n' "$fresh"
# Compile steps: objects and precompiled headers (clang's .pch, GCC's .gch).
compiled='\.(o|pch|gch)$'
printf 'summed compile, all   %s; %s\n' "$(summed "$compiled")" "$(cpu "$compiled")"
printf '  library             %s; %s\n' "$(summed "^src/.*$compiled")" "$(cpu "^src/.*$compiled")"
printf '  tests               %s; %s\n' "$(summed "^tests/.*$compiled")" "$(cpu "^tests/.*$compiled")"
printf '  server              %s; %s\n' "$(summed "^server/.*$compiled")" "$(cpu "^server/.*$compiled")"
printf 'summed link           %s\n' "$(summed '(\.so|_tests|/marovane|_benchmark)$')"
printf 'build, nothing changed %.1f s\n' "$unchanged"
printf 'touch %s, build, run its tests: %.0f s\n' "${touched#"$root"/}" "$touched_run"
[ -z "$tests_line" ] || echo "$tests_line"
