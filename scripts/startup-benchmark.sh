#!/usr/bin/env bash
# Measures the client's first-window time and idle resident memory side by side with a bare Qt Widgets window,
# for the developer build (build/) and the packaged build (build-release/, configured here when missing).
#   scripts/startup-benchmark.sh [runs]
#   MAROVANE_STARTUP_BUILDS="develop release"   the build types to measure (default both)
#   MAROVANE_BUILD_DIR, MAROVANE_RELEASE_BUILD_DIR   their folders; MAROVANE_BUILD_JOBS   compile jobs (default 2)
#   MAROVANE_STARTUP_BREAKDOWN=0   leaves out the table of where each program's resident pages go
#   MAROVANE_STARTUP_MAP=0   leaves out the in-program time of the first window's request (scripts/startup-map-hook.c)
#   MAROVANE_STARTUP_TOOLS   the folder of the probe (default ../shared/tools, beside the clone)
# Each build folder builds only the executable here.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tools="${MAROVANE_STARTUP_TOOLS:-$root/../shared/tools}"
runs="${1:-7}"
jobs="${MAROVANE_BUILD_JOBS:-2}"
builds="${MAROVANE_STARTUP_BUILDS:-develop release}"
floor_build="${TMPDIR:-/tmp}/marovane-qt-floor"
cxx="$(command -v "${MAROVANE_CXX:-clang++}")"
# The goals, as ratios of the bare window's figures: the packaged client's first window no later than the bare
# window's and at most 1.3 times its memory; the developer client at most 1.5 times its memory.
release_time_goal=1.0
release_memory_goal=1.3
develop_memory_goal=1.5

export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/marovane-ccache}"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
export CCACHE_NOHASHDIR=true

build_dir() {
  case "$1" in
    develop) echo "${MAROVANE_BUILD_DIR:-$root/build}" ;;
    release) echo "${MAROVANE_RELEASE_BUILD_DIR:-$root/build-release}" ;;
    *) echo "unknown build type: $1" >&2; exit 2 ;;
  esac
}

# Configures a folder that has no build yet (the developer folder as scripts/dev.sh does), then builds the client.
prepare() {
  local type="$1" dir
  dir="$(build_dir "$type")"
  if [ ! -f "$dir/build.ninja" ]; then
    if [ "$type" = develop ]; then
      cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Develop -DCMAKE_CXX_COMPILER="$cxx" \
        -DMAROVANE_SANITIZE=OFF >/dev/null
    else
      cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
        -DMAROVANE_BUILD_TESTS=OFF >/dev/null
    fi
  fi
  cmake --build "$dir" --parallel "$jobs" --target marovane >/dev/null
}

cmake -S "$tools/qt-floor" -B "$floor_build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$floor_build" >/dev/null
for type in $builds; do prepare "$type"; done

results="$(mktemp)"
trap 'rm -f "$results"' EXIT
# Alternate the programs so drift on the machine affects all of them alike.
for round in 1 2; do
  bash "$tools/startup-probe.sh" qt-floor "$runs" -- "$floor_build/qt-floor" | tail -1 | tee -a "$results"
  for type in $builds; do
    bash "$tools/startup-probe.sh" "$type" "$runs" -- "$(build_dir "$type")/src/app/marovane" | tail -1 |
      tee -a "$results"
  done
done

# The moment each program asks for its first window, read in the program itself: the probe above looks for the
# window about every 30 ms, so two programs whose windows come a few milliseconds apart often read alike there.
# A small preloaded library (scripts/startup-map-hook.c) notes the first xcb_map_window call and ends the program;
# the starts alternate, a fresh home each, on a private X display (MAROVANE_STARTUP_MAP=0 leaves this out).
first_map() {
  local hook_dir display xvfb home
  hook_dir="$(mktemp -d)"
  "${CC:-cc}" -O2 -shared -fPIC -o "$hook_dir/map-hook.so" "$root/scripts/startup-map-hook.c" -ldl
  display=":$((90 + RANDOM % 100))"
  Xvfb "$display" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
  for _ in $(seq 1 "$((runs * 2))"); do
    for name in qt-floor $builds; do
      local program="$floor_build/qt-floor"
      [ "$name" = qt-floor ] || program="$(build_dir "$name")/src/app/marovane"
      home="$(mktemp -d)"
      DISPLAY="$display" HOME="$home" XDG_RUNTIME_DIR="$home" XDG_CONFIG_HOME="$home/.config" \
        XDG_DATA_HOME="$home/.local/share" LD_PRELOAD="$hook_dir/map-hook.so" MAROVANE_MAP_T0="$(date +%s%N)" \
        timeout 30 "$program" 2>&1 >/dev/null | sed -n "s/^first_map_ms=/$name /p" || true
      rm -rf "$home"
    done
  done
  kill "$xvfb" 2>/dev/null
  rm -rf "$hook_dir"
}
if [ "${MAROVANE_STARTUP_MAP:-1}" != 0 ]; then
  first_map | awk -v count="$((runs * 2))" '
    function median(name,   sorted, n, i, j, t) {
      n = total[name]
      for (i = 1; i <= n; i++) sorted[i] = ms[name, i]
      for (i = 2; i <= n; i++) for (j = i; j > 1 && sorted[j - 1] > sorted[j]; j--) {
        t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t
      }
      return n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
    }
    { total[$1]++; ms[$1, total[$1]] = $2; if (!($1 in seen)) { seen[$1] = 1; order[++names] = $1 } }
    END {
      line = sprintf("first window asked for (in the program, median of %d):", count)
      floor_ms = median("qt-floor")
      for (i = 1; i <= names; i++) {
        name = order[i]; own = median(name)
        line = line sprintf(" %s %.1f ms", name, own)
        if (name != "qt-floor") line = line sprintf(" (%.2fx)", own / floor_ms)
      }
      print line
    }'
fi

# Where the resident pages go, one more start of each program: its own files, the heap and anonymous pages, the
# fonts, Qt's libraries and the other libraries, in MiB, from /proc/PID/smaps 4 s after the first window.
breakdown() {
  local name="$1" home pid
  shift
  home="$(mktemp -d)"
  HOME="$home" XDG_RUNTIME_DIR="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    "$@" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 600); do
    xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.02
  done
  sleep 4
  awk -v name="$name" -v program="$(readlink -f "$1")" -v folder="$(dirname "$(readlink -f "$1")")" '
    /^[0-9a-f]+-[0-9a-f]+ / {
      path = $6
      # The program itself: its executable and the modules of ours it loads from beside it.
      if (path == program || index(path, folder "/libmarovane_") == 1) kind = "program"
      else if (path == "" || path ~ /^\[(heap|stack|anon)/) kind = "heap+anon"
      else if (path ~ /\.(ttf|ttc|otf)$/) kind = "fonts"
      else if (path ~ /\/libQt6/) kind = "qt"
      else if (path ~ /\.so/) kind = "other_libs"
      else kind = "other"
      next
    }
    /^Rss:/ { kib[kind] += $2; total += $2 }
    END {
      printf "%-9s", name
      split("program heap+anon fonts qt other_libs other", kinds, " ")
      for (i = 1; i <= 6; i++) printf " %s=%.1f", kinds[i], kib[kinds[i]] / 1024
      printf " total=%.1f\n", total / 1024
    }' "/proc/$pid/smaps"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
  rm -rf "$home"
}
if [ "${MAROVANE_STARTUP_BREAKDOWN:-1}" != 0 ]; then
  display=":$((90 + RANDOM % 100))"
  Xvfb "$display" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
  echo "resident MiB by mapping:"
  DISPLAY="$display" breakdown qt-floor "$floor_build/qt-floor"
  for type in $builds; do DISPLAY="$display" breakdown "$type" "$(build_dir "$type")/src/app/marovane"; done
  kill "$xvfb" 2>/dev/null
fi

# One line per build type: its medians over both rounds beside the floor's, and the ratios against the goals.
awk -v release_time_goal="$release_time_goal" -v release_memory_goal="$release_memory_goal" \
  -v develop_memory_goal="$develop_memory_goal" '
  function median(list, n,   sorted, i, j, t) {
    for (i = 1; i <= n; i++) sorted[i] = list[i]
    for (i = 2; i <= n; i++) for (j = i; j > 1 && sorted[j - 1] > sorted[j]; j--) {
      t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t
    }
    return n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
  }
  {
    name = $1; sub(/.*=/, "", $2); sub(/.*=/, "", $3)
    count[name]++; ms[name, count[name]] = $2; rss[name, count[name]] = $3
    if (!(name in seen)) { seen[name] = 1; order[++names] = name }
  }
  END {
    for (k = 1; k <= count["qt-floor"]; k++) { fm[k] = ms["qt-floor", k]; fr[k] = rss["qt-floor", k] }
    floor_ms = median(fm, count["qt-floor"]); floor_rss = median(fr, count["qt-floor"])
    printf "%-9s first_window_ms=%d rss_mib=%d\n", "qt-floor", floor_ms, floor_rss
    for (i = 1; i <= names; i++) {
      name = order[i]; if (name == "qt-floor") continue
      for (k = 1; k <= count[name]; k++) { m[k] = ms[name, k]; r[k] = rss[name, k] }
      own_ms = median(m, count[name]); own_rss = median(r, count[name])
      time_goal = ""
      if (name == "release") time_goal = sprintf(", goal at most %.1fx", release_time_goal)
      memory_goal = name == "release" ? release_memory_goal : develop_memory_goal
      printf "%-9s first_window_ms=%d (%.2fx floor%s) rss_mib=%d (%.2fx floor, goal at most %.1fx = %d MiB)\n",
        name, own_ms, own_ms / floor_ms, time_goal, own_rss, own_rss / floor_rss, memory_goal,
        memory_goal * floor_rss
    }
  }' "$results"
