#!/usr/bin/env bash
# Times what a developer waits for after `scripts/dev.sh run` on a built tree: from the command to the first
# window, and from the sign-in tap to the home feed drawn with its pictures. It drives the client under Xvfb
# with xdotool at the default window size (a fresh profile: consent, intro, sign-in with the first sample
# account), against a local platform of its own with a sample world of its own, on the build's port: stop a
# platform that dev.sh run started first.
#   scripts/first-feed-benchmark.sh [runs]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MAROVANE_BUILD_DIR:-$root/build}"
runs="${1:-3}"
display=":${MAROVANE_BENCH_DISPLAY:-93}"
port="$(sed -n 's/^MAROVANE_LOCAL_PLATFORM_PORT:STRING=//p' "$build/CMakeCache.txt")"
work="$(mktemp -d)"
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

now() { date +%s%N; }
ms() { echo $(( ($2 - $1) / 1000000 )); }

Xvfb "$display" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY="$display"

# The colour of one pixel of the screen, as the "#rrggbb" text ImageMagick prints.
pixel() { import -window root -crop "1x1+$1+$2" txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -1; }
# Waits until the command succeeds, checking every 20 ms; fails after 30 s.
until_true() { local end=$(( $(now) + 30000000000 )); until "$@"; do [ "$(now)" -lt "$end" ] || return 1; sleep 0.02; done; }
has_window() { xdotool search --onlyvisible --name '^MaroVane$' >/dev/null 2>&1; }
drawn_at() { local colour; colour="$(pixel "$1" "$2")"; [ -n "$colour" ] && [ "$colour" != "$3" ]; }

start_server() {
  "$build/server/marovane-server" --port "$port" --data "$work/data" --tls-cert "$build/local-platform/cert.pem" \
    --tls-key "$build/local-platform/key.pem" --quiet >"$work/server.log" 2>&1 &
  server=$!
  pids+=("$server")
  until_true grep -q '^listening' "$work/server.log"
}

# The sample world is made (and its pictures painted) once, as the first dev.sh run on a machine does.
start_server
kill "$server"; wait "$server" 2>/dev/null || true

for run in $(seq 1 "$runs"); do
  rm -rf "$work/profile"
  start=$(now)
  # What dev.sh run does for a platform that isn't running yet: the server, then the client once it answers.
  start_server
  # A secret service of its own, as dev.sh run starts one on a machine without a desktop session.
  rm -rf "$work/keyring"
  mkdir -p -m 700 "$work/keyring/keyrings"
  printf '[keyring]\ndisplay-name=login\nctime=0\nmtime=0\nlock-on-idle=false\nlock-after=false\n' \
    > "$work/keyring/keyrings/login.keyring"
  printf 'login' > "$work/keyring/keyrings/default"
  dbus-run-session -- bash -c 'XDG_DATA_HOME="$1" gnome-keyring-daemon --start --components=secrets >/dev/null 2>&1; shift; exec "$0" "$@"' \
    "$build/src/app/marovane" "$work/keyring" --profile "$work/profile" >"$work/client.log" 2>&1 &
  client=$!
  pids+=("$client")
  until_true has_window
  window=$(now)
  sleep 1
  # Consent, then skip the intro, then the password form of the first sample account.
  xdotool mousemove 219 496 click 1; sleep 1
  xdotool mousemove 363 77 click 1; sleep 1
  xdotool mousemove 230 203 click 1 type --delay 5 13800000001
  xdotool mousemove 200 271 click 1 type --delay 5 marovane123
  xdotool mousemove 94 805 click 1; sleep 0.5
  background="$(pixel 200 140)"
  tap=$(now)
  xdotool mousemove 219 380 click 1
  # The home feed's banner picture replaces the login page's background under this point.
  until_true grep -q home_initial_state "$work/client.log"
  until_true drawn_at 200 140 "$background"
  feed=$(now)
  [ -z "${MAROVANE_BENCH_SHOT:-}" ] || import -window root -crop 440x844+0+0 "$MAROVANE_BENCH_SHOT"
  echo "run $run: dev.sh run to first window $(ms "$start" "$window") ms; sign-in tap to home feed drawn $(ms "$tap" "$feed") ms"
  kill "$client" "$server" 2>/dev/null || true
  wait "$client" "$server" 2>/dev/null || true
done
