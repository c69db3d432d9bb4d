#!/usr/bin/env bash
# The helpers scripts/dev.sh run starts the client with on a machine without a desktop (scripts/dev-session.sh):
# the profile's keyring, kept from run to run, and the X display its windows share. Everything happens under a
# temporary home; the checks that need the secret service or Xvfb are skipped where those are missing.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$root/scripts/dev-session.sh"

scratch="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run"
unset XDG_DATA_HOME
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"

failures=0
check() { # check <what> <command...>
  local what="$1"
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
same() { [ "$1" = "$2" ] || { echo "  '$1' != '$2'"; return 1; }; }
differ() { [ "$1" != "$2" ] || { echo "  both '$1'"; return 1; }; }
have() { command -v "$1" >/dev/null 2>&1; }
mode_is() { [ "$(stat -c %a "$2")" = "$1" ] || { echo "  $2 is $(stat -c %a "$2")"; return 1; }; }

# The profile is read from the client's arguments as the client reads them.
while IFS='|' read -r expected arguments; do
  # shellcheck disable=SC2086 # the table's arguments are words
  check "profile of '$arguments'" same "$expected" "$(profile_of $arguments)"
done <<'CASES'
|
|--reset
/tmp/second|--profile /tmp/second
/tmp/second|--profile=/tmp/second
/tmp/first|--profile /tmp/first --profile /tmp/second
|--profile
CASES

# One keyring folder per profile, the same one for every spelling of the folder.
default_home="$(dev_keyring_home "")"
second_home="$(dev_keyring_home /tmp/marovane-second)"
check "default profile's keyring is under the data home" same "$HOME/.local/share/marovane-dev-keyring/default" \
  "$default_home"
check "a second profile has a keyring of its own" differ "$default_home" "$second_home"
check "a profile's keyring ignores how its path is spelt" same "$second_home" "$(dev_keyring_home /tmp/./marovane-second/)"
check "a relative profile folder is taken from the current folder" same "$second_home" \
  "$(cd /tmp && dev_keyring_home marovane-second)"

# Private folders, made once; what the keyring holds stays from run to run.
dev_prepare_keyring "$default_home"
check "keyring base folder is private" mode_is 700 "$(dirname "$default_home")"
check "keyring folder is private" mode_is 700 "$default_home"
check "keyrings folder is private" mode_is 700 "$default_home/keyrings"
check "keyring file is private" mode_is 600 "$default_home/keyrings/login.keyring"
check "keyring is the default" same login "$(cat "$default_home/keyrings/default")"
echo '[9]' >> "$default_home/keyrings/login.keyring"
chmod 755 "$default_home"
dev_prepare_keyring "$default_home"
check "a second run keeps the keyring's items" grep -qx '\[9\]' "$default_home/keyrings/login.keyring"
check "a second run makes a loosened folder private again" mode_is 700 "$default_home"

# Through the secret service: a secret stored in one run is there in the next, and in no other profile's.
if have dbus-run-session && have gnome-keyring-daemon && have secret-tool; then
  keyring_home="$(dev_keyring_home "$scratch/profile")"
  other_home="$(dev_keyring_home "$scratch/other")"
  dev_prepare_keyring "$keyring_home"
  dev_prepare_keyring "$other_home"
  printf 'session-token' | dev_with_keyring "$keyring_home" secret-tool store --label=session server MaroVane user session \
    2>/dev/null
  check "a stored secret is there after a restart" same session-token \
    "$(dev_with_keyring "$keyring_home" secret-tool lookup server MaroVane user session 2>/dev/null)"
  check "another profile does not see it" same "" \
    "$(dev_with_keyring "$other_home" secret-tool lookup server MaroVane user session 2>/dev/null || true)"
else
  echo "skipped: the secret service (dbus-run-session, gnome-keyring-daemon, secret-tool) is not installed"
fi

# The shared display: started by the first run, kept while any run's client still uses it, stopped after the last.
if have Xvfb && have xdpyinfo; then
  number=170
  while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
  display=":$number"
  user() { sleep 600 & pids+=($!); }

  user; first=${pids[-1]}
  user; second=${pids[-1]}
  dev_display_join "$display" "$first"
  check "the first run starts the display" dev_display_answers "$display"
  dev_display_join "$display" "$second"
  dev_display_leave "$display" "$first"
  check "the display stays while the second window runs" dev_display_answers "$display"
  dev_display_leave "$display" "$second"
  check "the last run to leave stops it" bash -c "! xdpyinfo -display $display >/dev/null 2>&1"

  user; killed=${pids[-1]}
  user; third=${pids[-1]}
  dev_display_join "$display" "$killed"
  dev_display_join "$display" "$third"
  kill "$killed"
  wait "$killed" 2>/dev/null || true
  dev_display_leave "$display" "$third"
  check "a run killed without leaving does not keep the display" bash -c "! xdpyinfo -display $display >/dev/null 2>&1"

  Xvfb "$display" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 1 50); do dev_display_answers "$display" && break; sleep 0.1; done
  user; guest=${pids[-1]}
  dev_display_join "$display" "$guest"
  dev_display_leave "$display" "$guest"
  check "an X server the runs did not start is left running" dev_display_answers "$display"
else
  echo "skipped: Xvfb or xdpyinfo is not installed"
fi

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
