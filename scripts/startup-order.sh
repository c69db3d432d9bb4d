#!/usr/bin/env bash
# Writes the functions of the client that run from its start until its first screen idles, in the order they
# first run, one symbol a line: the order file the links of the packaged and of the developer client lay their
# code out by (src/app/CMakeLists.txt), so that the pages start-up touches sit side by side. Run it after the
# start-up path changed, with both builds there:
#   scripts/startup-order.sh [order file] [client...]
# (defaults: src/app/startup-functions.order, from build-release/src/app/marovane and then build/src/app/marovane:
# the packaged client's names first, then those only the unoptimised developer client has). A stale order file
# costs only memory: each link leaves out the names it does not find and lays out the new functions after the
# listed ones. Runs each client under valgrind's callgrind on a private X display with a fresh home; a minute or two
# each.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
order="${1:-$root/src/app/startup-functions.order}"
shift || true
clients=("$@")
[ ${#clients[@]} -gt 0 ] || clients=("$root/build-release/src/app/marovane" "$root/build/src/app/marovane")
written="$(mktemp)"
trap 'rm -f "$written"' EXIT
for candidate in "${clients[@]}"; do
  [ -x "$candidate" ] || { echo "no client at $candidate" >&2; exit 1; }
done

# The functions of one client, in the order they first ran, appended to $written when not there yet.
profile() {
  local client
  client="$(readlink -f "$1")"
  # Basic blocks between two dumps: each dump holds the functions that ran since the one before, so the dumps in
  # turn give the order of first runs, to a few milliseconds of start-up.
  slice="${MAROVANE_ORDER_SLICE:-500000}"

  local work display xvfb pid shown before quiet now count
  work="$(mktemp -d)"
  display=":$((90 + RANDOM % 100))"
  Xvfb "$display" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 1

  mkdir -p "$work/home"
  chmod 700 "$work/home"
  env -u QT_QPA_PLATFORM DISPLAY="$display" HOME="$work/home" XDG_RUNTIME_DIR="$work/home" \
    XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    valgrind --tool=callgrind --demangle=no --dump-instr=no --compress-strings=no --compress-pos=no \
    --dump-every-bb="$slice" --callgrind-out-file="$work/profile" "$client" >"$work/log" 2>&1 &
  pid=$!
  shown=0
  for _ in $(seq 1 6000); do
    if DISPLAY="$display" xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; then shown=1; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  # The first screen goes on loading after its window shows (the pages resident a few seconds later count): the
  # profile goes on while the client works: until it idles (one dump or none in each of three spans of 5 s), and
  # for at least a minute, the few seconds of a plain run slowed down by callgrind.
  dumps() { find "$work" -maxdepth 1 -name 'profile.*' | wc -l; }
  if [ "$shown" = 1 ]; then
    before="$(dumps)"
    quiet=0
    for span in $(seq 1 60); do
      sleep 5
      now="$(dumps)"
      if [ "$((now - before))" -le 1 ]; then quiet=$((quiet + 1)); else quiet=0; fi
      [ "$quiet" -ge 3 ] && [ "$span" -ge 12 ] && break
      before="$now"
    done
  fi
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  if [ "$shown" != 1 ]; then
    echo "$client showed no window under callgrind; its output:" >&2
    tail -20 "$work/log" >&2
    rm -rf "$work"
    exit 1
  fi

  # The dumps in the order they were written (profile.1, profile.2, ..., then profile itself at the end); in each,
  # the functions that have costs, first seen first, kept when the client's own code has a function of that name
  # (callgrind names the static initialisers under an unknown object, so the object alone does not tell). It
  # marks a recursion's deeper levels with a quote and a number after the name.
  # The client's code: its executable's and the client module's beside it, which the links lay out.
  local modules=()
  [ -f "$(dirname "$client")/libmarovane_client.so" ] && modules=("$(dirname "$client")/libmarovane_client.so")
  nm --defined-only "$client" "${modules[@]}" 2>/dev/null | awk '$2 ~ /^[tTwW]$/ { print $3 }' >"$work/symbols"
  {
    for dump in $(find "$work" -maxdepth 1 -name 'profile.*' -printf '%f\n' | sort -t. -k2 -n); do
      echo "$work/$dump"
    done
    [ -f "$work/profile" ] && echo "$work/profile"
  } | xargs awk -v symbols="$work/symbols" '
    BEGIN { while ((getline line < symbols) > 0) own[line] = 1 }
    /^fn=/ {
      name = substr($0, 4)
      sub(/\047[0-9]+$/, "", name)
      if ((name in own) && !(name in seen)) { seen[name] = 1; print name }
      # A complete constructor or destructor (C1, D1) is an alias of the base one (C2, D2), whose section holds
      # the code: a link that orders sections by name needs that name too.
      base = name
      if (gsub(/C1E/, "C2E", base) + gsub(/C1I/, "C2I", base) + gsub(/D1Ev/, "D2Ev", base) > 0 && (base in own) \
          && !(base in seen)) { seen[base] = 1; print base }
    }' >"$work/order"
  count="$(wc -l <"$work/order")"
  if [ "$count" -lt 50 ]; then
    echo "only $count functions of $client were found; is it built with its symbols?" >&2
    rm -rf "$work"
    exit 1
  fi
  awk -v seen_file="$written" 'BEGIN { while ((getline line < seen_file) > 0) seen[line] = 1 } !($0 in seen)' \
    "$work/order" >>"$written"
  echo "$count functions of $client"
  rm -rf "$work"
}

for client in "${clients[@]}"; do profile "$client"; done
cp "$written" "$order"
echo "$(wc -l <"$order") functions written to $order"
