#!/usr/bin/env bash
# One entry point for developers and CI.
#   scripts/dev.sh run   installs what is missing, builds and starts the client
#   scripts/dev.sh test  installs what is missing, builds and runs every test
#   scripts/dev.sh sanitize  the same with the tests built with AddressSanitizer and UndefinedBehaviorSanitizer,
#                        in a build folder of its own (build-sanitize)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="${1:-}"
sanitize=OFF
case "$mode" in
  run|test) build="${MAROVANE_BUILD_DIR:-$root/build}" ;;
  sanitize) build="${MAROVANE_SANITIZE_BUILD_DIR:-$root/build-sanitize}"; sanitize=ON ;;
  *) echo "usage: scripts/dev.sh run|test|sanitize" >&2; exit 2 ;;
esac

# The layer list of the README is a rule: a refusal fails the tests before anything is built.
if [ "$mode" = test ] || [ "$mode" = sanitize ]; then
  bash "$root/scripts/check-layers.sh"
fi

"$root/scripts/setup.sh"

# The compiler cache lives outside the clone so clean clones (CI) still reuse it.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/marovane-ccache}"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Paths are hashed relative to the clone's parent and the build directory is ignored, so every
# checkout that builds in its own "build" folder shares one cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
export CCACHE_NOHASHDIR=true
mkdir -p "$CCACHE_DIR"

# The Develop build type (see CMakeLists.txt), compiled with clang, which builds this tree in about half the
# time GCC takes; MAROVANE_CXX=g++ builds it with GCC instead. A build folder made with another type or another
# compiler is configured afresh.
cxx="$(command -v "${MAROVANE_CXX:-clang++}")"
if [ ! -f "$build/build.ninja" ] || ! grep -q '^CMAKE_BUILD_TYPE:STRING=Develop$' "$build/CMakeCache.txt" ||
   [ "$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")" != "$cxx" ] ||
   ! grep -qx "MAROVANE_SANITIZE:BOOL=$sanitize" "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Develop -DCMAKE_CXX_COMPILER="$cxx" \
    -DMAROVANE_SANITIZE="$sanitize"
fi
cmake --build "$build" --parallel "$(nproc)"

if [ "$mode" = test ] || [ "$mode" = sanitize ]; then
  export QT_QPA_PLATFORM=offscreen
  export TZ=Asia/Shanghai
  # Any finding fails its test program. Leaks are not checked: Qt's plugins and font caches keep memory to exit.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  cd "$build"
  exec ctest --output-on-failure --parallel "$(nproc)" --timeout 600
fi

# Running the client: give it a display and a secret service when the machine has none.
app="$build/src/app/marovane"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "dev.sh: no display found, starting the client under Xvfb on :77" >&2
  Xvfb :77 -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
  export DISPLAY=:77
  sleep 1
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  # No desktop session: run a secret service of our own for this run only. Its keyring lives in a private
  # temporary folder, already unlocked and set as the default, so nothing prompts on the invisible display;
  # the folder is removed when the client exits.
  keyring_home="$(mktemp -d)"
  trap 'rm -rf "$keyring_home"' EXIT
  mkdir -m 700 "$keyring_home/keyrings"
  printf '[keyring]\ndisplay-name=login\nctime=0\nmtime=0\nlock-on-idle=false\nlock-after=false\n' \
    > "$keyring_home/keyrings/login.keyring"
  printf 'login' > "$keyring_home/keyrings/default"
  chmod 600 "$keyring_home/keyrings/"*
  dbus-run-session -- bash -c 'XDG_DATA_HOME="$1" gnome-keyring-daemon --start --components=secrets >/dev/null 2>&1; exec "$0"' "$app" "$keyring_home"
  exit $?
fi
exec "$app"
