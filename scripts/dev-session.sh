# What scripts/dev.sh run gives the client on a machine without a desktop: a secret service for its secure store
# and an X display. Sourced by dev.sh; tests/scripts/dev_session_test.sh drives the functions on their own.

# profile_of <client arguments...>: the profile folder the client is given (--profile <folder> or
# --profile=<folder>, as the client reads them), empty for the default profile.
profile_of() {
  while [ $# -gt 0 ]; do
    case "$1" in
      --profile) [ $# -gt 1 ] && { printf '%s\n' "$2"; return; } ;;
      --profile=*) printf '%s\n' "${1#--profile=}"; return ;;
    esac
    shift
  done
}

# dev_keyring_home <profile folder, empty for the default profile>: prints the private folder whose keyrings/ holds
# that profile's keyring. It outlives the run, as the keyring of a desktop session does, so a restart of the client
# finds its session; each profile (--profile) has its own, named by a digest of the folder's absolute path (the
# path the client itself keys its secure store by).
dev_keyring_home() {
  local name=default
  if [ -n "${1:-}" ]; then
    name="$(realpath -m -s -- "$1" | sha256sum | cut -c1-16)"
  fi
  printf '%s\n' "${XDG_DATA_HOME:-$HOME/.local/share}/marovane-dev-keyring/$name"
}

# dev_prepare_keyring <home> [profile folder]: makes the keyring the first time (unlocked and the default, so
# nothing prompts on an invisible display) and leaves what it holds alone afterwards. The keyring is stored
# unencrypted, so only its owner may enter the folders or read the files.
dev_prepare_keyring() {
  local home="$1" profile="${2:-}"
  (umask 077 && mkdir -p "$home/keyrings")
  chmod 700 "$(dirname "$home")" "$home" "$home/keyrings"
  if [ ! -f "$home/keyrings/login.keyring" ]; then
    (umask 077 && printf '[keyring]\ndisplay-name=login\nctime=0\nmtime=0\nlock-on-idle=false\nlock-after=false\n' \
      > "$home/keyrings/login.keyring")
  fi
  [ -f "$home/keyrings/default" ] || (umask 077 && printf 'login' > "$home/keyrings/default")
  chmod 600 "$home/keyrings/"*
  # Which profile the folder belongs to, for whoever looks at it.
  (umask 077 && printf '%s\n' "${profile:-default}" > "$home/profile")
}

# dev_with_keyring <home> <command> [arguments...]: runs the command in a session bus of its own, with the secret
# service serving the keyring of <home>; the bus and the secret service end with the command.
dev_with_keyring() {
  local home="$1"
  shift
  dbus-run-session -- bash -c \
    'XDG_DATA_HOME="$1" gnome-keyring-daemon --start --components=secrets >/dev/null 2>&1; shift; exec "$@"' \
    bash "$home" "$@"
}

# The X display the windows of dev.sh share. The first run that finds it silent starts Xvfb; every run registers
# itself while its client runs, and the last one to leave stops the Xvfb a run started (never an X server someone
# else started). The state is kept per user under XDG_RUNTIME_DIR (or /tmp), updated under a lock.
dev_display_state() {
  printf '%s\n' "${XDG_RUNTIME_DIR:-/tmp}/marovane-dev-display${1#:}-$(id -u)"
}

dev_display_answers() {
  xdpyinfo -display "$1" >/dev/null 2>&1
}

# dev_display_join <display> <user pid>: makes sure the display answers (starting Xvfb when nothing does) and
# counts <user pid> among its users until dev_display_leave or the process's end.
dev_display_join() {
  local display="$1" user="$2" state
  state="$(dev_display_state "$display")"
  (umask 077 && mkdir -p "$state/users")
  [ -O "$state" ] || { echo "dev.sh: $state belongs to someone else" >&2; return 1; }
  (
    flock 9
    if ! dev_display_answers "$display"; then
      rm -f "$state/xvfb.pid"
      # In a session of its own: Ctrl-C in the terminal of the run that started it stops that run's client, not
      # the display another window still shows on.
      setsid Xvfb "$display" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 9>&- &
      echo $! > "$state/xvfb.pid"
      for _ in $(seq 1 50); do dev_display_answers "$display" && break; sleep 0.1; done
      dev_display_answers "$display" || { echo "dev.sh: Xvfb did not start on $display" >&2; exit 1; }
    fi
    : > "$state/users/$user"
  ) 9> "$state/lock"
}

# dev_display_leave <display> <user pid>: the user is done; stops the Xvfb a run started once no live user is left.
dev_display_leave() {
  local display="$1" user="$2" state
  state="$(dev_display_state "$display")"
  [ -d "$state/users" ] || return 0
  (
    flock 9
    rm -f "$state/users/$user"
    local file pid
    for file in "$state/users/"*; do
      [ -e "$file" ] || continue
      # A run that ended without leaving (killed) no longer counts.
      kill -0 "$(basename "$file")" 2>/dev/null && exit 0
      rm -f "$file"
    done
    [ -f "$state/xvfb.pid" ] || exit 0
    pid="$(cat "$state/xvfb.pid")"
    rm -f "$state/xvfb.pid"
    # Only the Xvfb recorded here, not a process that took its number after it ended.
    if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 1 50); do dev_display_answers "$display" || break; sleep 0.1; done
    fi
  ) 9> "$state/lock"
}
