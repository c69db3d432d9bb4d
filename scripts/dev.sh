#!/usr/bin/env bash
# One entry point for developers and CI.
#   scripts/dev.sh run [--reset] [client options]
#                        installs what is missing, builds, starts the local platform (unless it already runs) and
#                        the client pointed at it; --reset puts back the sample world first; the rest goes to the
#                        client (e.g. --profile /tmp/second for a second window as another user)
#   scripts/dev.sh test  installs what is missing, builds and runs every test
#   scripts/dev.sh sanitize  the same with the tests built with AddressSanitizer and UndefinedBehaviorSanitizer,
#                        in a build folder of its own (build-sanitize)
# MAROVANE_CXX=g++ builds with GCC instead of clang, in folders of its own (build-gcc, build-sanitize-gcc).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="${1:-}"
shift || true
case "$mode" in
  run|test|sanitize) ;;
  *) echo "usage: scripts/dev.sh run|test|sanitize" >&2; exit 2 ;;
esac

# The layer list of the README is a rule: a refusal fails the tests before anything is built. So are the
# temporaries GCC 12 destroys twice in a co_await expression, which a clang build never shows.
if [ "$mode" = test ] || [ "$mode" = sanitize ]; then
  bash "$root/scripts/check-layers.sh"
  bash "$root/scripts/check-coroutine-temporaries.sh"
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
# time GCC takes; MAROVANE_CXX=g++ builds it with GCC instead. Each compiler has build folders of its own, so
# switching between them rebuilds neither; a build folder made with another type or another compiler (given
# by MAROVANE_BUILD_DIR) is configured afresh.
cxx="$(command -v "${MAROVANE_CXX:-clang++}")" || { echo "dev.sh: no compiler ${MAROVANE_CXX:-clang++}" >&2; exit 2; }
if "$cxx" --version 2>/dev/null | head -n 1 | grep -q clang; then
  suffix=""
elif "$cxx" -v 2>&1 | grep -q '^gcc version'; then
  suffix="-gcc"
else
  suffix="-$(basename "$cxx")"
fi
sanitize=OFF
if [ "$mode" = sanitize ]; then
  build="${MAROVANE_SANITIZE_BUILD_DIR:-$root/build-sanitize$suffix}"
  sanitize=ON
else
  build="${MAROVANE_BUILD_DIR:-$root/build$suffix}"
fi
if [ ! -f "$build/build.ninja" ] || ! grep -q '^CMAKE_BUILD_TYPE:STRING=Develop$' "$build/CMakeCache.txt" ||
   [ "$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")" != "$cxx" ] ||
   ! grep -qx "MAROVANE_SANITIZE:BOOL=$sanitize" "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Develop -DCMAKE_CXX_COMPILER="$cxx" \
    -DMAROVANE_SANITIZE="$sanitize"
fi
# Compile jobs: one per core, as many as the memory available now holds less what builds running beside this
# one may still take; this build's own share is held for it until it is over (scripts/build-jobs.sh).
. "$root/scripts/build-jobs.sh"
build_jobs "$cxx" "$sanitize"
echo "dev.sh: $build_jobs_count compile jobs ($build_jobs_reason)"
cmake --build "$build" --parallel "$build_jobs_count"
build_jobs_done

if [ "$mode" = test ] || [ "$mode" = sanitize ]; then
  export QT_QPA_PLATFORM=offscreen
  export TZ=Asia/Shanghai
  # Any finding fails its test program. Leaks are not checked: Qt's plugins and font caches keep memory to exit.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  cd "$build"
  status=0
  ctest --output-on-failure --parallel "$(nproc)" --timeout 600 || status=$?
  # A long log shows its end: the failed checks are repeated there, each with the lines that say why.
  if [ "$status" -ne 0 ] && [ -f Testing/Temporary/LastTest.log ]; then
    echo "---- the failed checks (from Testing/Temporary/LastTest.log) ----"
    grep -E -A8 ': Failure$|^C\+\+ exception with description|^\[  FAILED  \] [A-Za-z]|AddressSanitizer|runtime error:' \
      Testing/Temporary/LastTest.log | tail -n 150 || true
  fi
  exit "$status"
fi

# Running the client against the local platform (server/): started here unless one already answers on its port.
app="$build/src/app/marovane"
reset=()
client_args=()
for argument in "$@"; do
  if [ "$argument" = --reset ]; then reset=(--reset); else client_args+=("$argument"); fi
done
origin="$(sed -n 's/^MAROVANE_API_ORIGIN:STRING=//p' "$build/CMakeCache.txt")"
port="$(sed -n 's/^MAROVANE_LOCAL_PLATFORM_PORT:STRING=//p' "$build/CMakeCache.txt")"
tls="$build/local-platform"
local_origin="https://127.0.0.1"
[ "$port" = 443 ] || local_origin="$local_origin:$port"
if [ "$origin" = "$local_origin" ]; then
  healthy() { curl -fsS --cacert "$tls/cert.pem" "$origin/health" >/dev/null 2>&1; }
  if [ ${#reset[@]} -gt 0 ] && healthy; then
    echo "dev.sh: the local platform already runs on $origin; stop it before --reset" >&2
    exit 1
  fi
  if ! healthy; then
    data="$HOME/.local/share/marovane-server"
    # --quiet: no line per request, but the SMS codes of sign-in and registration still print here.
    "$build/server/marovane-server" --port "$port" --data "$data" --tls-cert "$tls/cert.pem" --tls-key "$tls/key.pem" \
      --quiet "${reset[@]}" &
    server_pid=$!
    trap 'kill "$server_pid" 2>/dev/null || true' EXIT
    for _ in $(seq 1 100); do healthy && break; sleep 0.1; done
    healthy || { echo "dev.sh: the local platform did not start" >&2; exit 1; }
  fi
  cat <<HELP
dev.sh: 本地平台 $origin
  登录账号一：13800000001，密码 marovane123（林小雨）
  登录账号二：13800000002，密码 marovane123（陈一舟）
  给「漫漫」发消息，她会回复你；短信验证码打印在这个终端里。
  第二个窗口：bash scripts/dev.sh run --profile /tmp/marovane-second
  重置示例数据：先关闭客户端，再运行 bash scripts/dev.sh run --reset
HELP
fi

# Give the client a display and a secret service when the machine has none.
. "$root/scripts/dev-session.sh"
cleanup=()
trap 'for step in "${cleanup[@]}"; do eval "$step"; done' EXIT
[ -z "${server_pid:-}" ] || cleanup+=('kill "$server_pid" 2>/dev/null || true')
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "dev.sh: no display found, starting the client under Xvfb on :77" >&2
  # A second window shares the display; the last run to leave stops it.
  dev_display_join :77 $$
  cleanup=('dev_display_leave :77 $$' "${cleanup[@]}")
  export DISPLAY=:77
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  # No desktop session: a session bus and a secret service of our own for this run, over the profile's own
  # keyring, kept from run to run so that a restart keeps the session signed in.
  profile="$(profile_of "${client_args[@]}")"
  keyring_home="$(dev_keyring_home "$profile")"
  dev_prepare_keyring "$keyring_home" "$profile"
  dev_with_keyring "$keyring_home" "$app" "${client_args[@]}"
  exit $?
fi
"$app" "${client_args[@]}"
