#!/usr/bin/env bash
# Tries the local platform as an attacker and a load tester would, on a built tree: starts a server of its own on
# a free loopback port with a fresh data folder in a temporary directory (short time-outs and a small connection
# cap, so that each probe takes a few seconds), floods it, makes it parse, lets its connections stall, and prints
# one PASS or FAIL line per probe, with its figures; /health, timed from a second client during each flood, is to
# stay within the goal. The server is stopped at the end, whatever happens. Exits 1 when a probe failed.
#
#   bash scripts/platform-probes.sh [--goal-ms 100]      (MAROVANE_BUILD_DIR: the build folder, build/ by default)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MAROVANE_BUILD_DIR:-$root/build}"
server_program="$build/server/marovane-server"
goal_ms=100
case "${1:-}" in
  "") ;;
  --goal-ms) goal_ms="${2:?--goal-ms takes a number}" ;;
  *) echo "usage: $0 [--goal-ms MS]" >&2; exit 2 ;;
esac
[ -x "$server_program" ] || { echo "no $server_program: build the target marovane-server first" >&2; exit 2; }

work="$(mktemp -d)"
server=""
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

head_timeout=2 body_timeout=2 idle_timeout=3 max_connections=40
"$server_program" --port 0 --data "$work/data" --quiet --head-timeout "$head_timeout" --body-timeout "$body_timeout" \
  --idle-timeout "$idle_timeout" --max-connections "$max_connections" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 1 300); do grep -q '^listening' "$work/server.log" && break; sleep 0.1; done
port="$(sed -n 's|^listening http://127.0.0.1:||p' "$work/server.log")"
[ -n "$port" ] || { echo "the server did not start:" >&2; cat "$work/server.log" >&2; exit 1; }

timeout 300 python3 - "$port" "$goal_ms" "$head_timeout" "$body_timeout" "$idle_timeout" "$max_connections" <<'PY'
import base64
import json
import os
import socket
import sys
import threading
import time

port = int(sys.argv[1])
goal_ms = float(sys.argv[2])
head_timeout, body_timeout, idle_timeout = (float(value) for value in sys.argv[3:6])
max_connections = int(sys.argv[6])
failed = []


def connect(wait=15):
    connection = socket.create_connection(("127.0.0.1", port), timeout=wait)
    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return connection


def read_answer(connection):
    """One whole HTTP answer: (status, envelope or None); (None, None) when the connection ended first."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = connection.recv(65536)
        if not chunk:
            return None, None
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value)
    while len(body) < length:
        chunk = connection.recv(65536)
        if not chunk:
            break
        body += chunk
    try:
        envelope = json.loads(body[:length]) if length else None
    except ValueError:
        envelope = None
    return int(head[9:12]), envelope


def request(method, path, body=b"", extra=b""):
    return (method.encode() + b" " + path.encode() + b" HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            + extra + b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)


def closed_within(connection, seconds):
    """Whether the server closed the connection within seconds (what it sent before is dropped)."""
    connection.settimeout(seconds)
    try:
        while connection.recv(65536):
            pass
        return True
    except (socket.timeout, ConnectionError):
        return False


class Prober:
    """GET /health again and again on one keep-alive connection while a flood runs; keeps the worst latency."""

    def __enter__(self):
        self.latencies, self.failures, self.stop = [], 0, False
        self.thread = threading.Thread(target=self.run)
        self.thread.start()
        return self

    def run(self):
        connection = connect()
        while not self.stop:
            start = time.monotonic()
            try:
                connection.sendall(b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                status, _ = read_answer(connection)
            except OSError:
                status = None
            if status != 200:
                self.failures += 1
                connection.close()
                connection = connect()
                continue
            self.latencies.append((time.monotonic() - start) * 1000)
        connection.close()

    def __exit__(self, *_):
        self.stop = True
        self.thread.join()

    def summary(self):
        worst = max(self.latencies) if self.latencies else float("inf")
        return worst, f"/health x{len(self.latencies)} worst {worst:.1f} ms" + (
            f", {self.failures} failed" if self.failures else "")


class ChatSocket:
    """A raw WebSocket on the chat path: masked text frames out, text frames in."""

    def __init__(self):
        self.connection = connect(30)
        key = base64.b64encode(os.urandom(16))
        self.connection.sendall(b"GET /im/socket HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                b"Connection: Upgrade\r\nSec-WebSocket-Key: " + key + b"\r\nSec-WebSocket-Version: 13\r\n\r\n")
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.connection.recv(1)
            if not chunk:
                raise ConnectionError("no handshake")
            head += chunk
        self.buffer = b""
        if not head.startswith(b"HTTP/1.1 101"):
            raise ConnectionError("handshake refused")

    def frame(self, text):
        payload = text.encode()
        mask = os.urandom(4)
        length = len(payload)
        header = bytes([0x81])
        if length < 126:
            header += bytes([0x80 | length])
        elif length < 65536:
            header += bytes([0x80 | 126]) + length.to_bytes(2, "big")
        else:
            header += bytes([0x80 | 127]) + length.to_bytes(8, "big")
        masked = bytes(byte ^ mask[i % 4] for i, byte in enumerate(payload))
        return header + mask + masked

    def send(self, text):
        self.connection.sendall(self.frame(text))

    def take(self, count):
        while len(self.buffer) < count:
            chunk = self.connection.recv(1 << 20)
            if not chunk:
                raise ConnectionError("closed")
            self.buffer += chunk
        taken, self.buffer = self.buffer[:count], self.buffer[count:]
        return taken

    def read(self):
        first, second = self.take(2)
        length = second & 0x7F
        if length == 126:
            length = int.from_bytes(self.take(2), "big")
        elif length == 127:
            length = int.from_bytes(self.take(8), "big")
        payload = self.take(length)
        return json.loads(payload) if first & 0x0F == 1 else None

    def close(self):
        self.connection.close()


def report(name, passed, figures):
    print(f"{'PASS' if passed else 'FAIL'}  {name}: {figures}", flush=True)
    if not passed:
        failed.append(name)


def probe(name, action):
    try:
        action(name)
    except Exception as error:  # a probe that breaks is a failed probe, and the others still run
        report(name, False, f"{type(error).__name__}: {error}")


def siblings(item, count):
    return b"[" + b",".join([item] * count) + b"]"


def nested_frame(depth):
    """A login frame nested depth levels deep in all (the frame and its data included)."""
    inner = "[" * (depth - 2) + "]" * (depth - 2)
    return '{"op":"login","seq":7,"data":{"user_id":' + inner + "}}"


# --- parsing -----------------------------------------------------------------------------------------------------

def body_of_siblings(name):
    body = siblings(b"{}", 50000)
    with Prober() as prober:
        connection = connect()
        start = time.monotonic()
        connection.sendall(request("POST", "/health", body))
        status, _ = read_answer(connection)
        answered_ms = (time.monotonic() - start) * 1000
        connection.close()
        time.sleep(0.3)
    worst, figures = prober.summary()
    report(name, status == 413 and worst <= goal_ms, f"{status} in {answered_ms:.1f} ms; {figures}")


def frame_of_siblings(name):
    padding = siblings(b"{}", 50000).decode()
    with Prober() as prober:
        chat = ChatSocket()
        start = time.monotonic()
        chat.send('{"op":"getTotalUnreadMessageCount","seq":1,"data":{"padding":' + padding + "}}")
        answer = chat.read()
        answered_ms = (time.monotonic() - start) * 1000
        chat.close()
        time.sleep(0.3)
    worst, figures = prober.summary()
    code = answer.get("code") if isinstance(answer, dict) else None
    report(name, code == 6014 and worst <= goal_ms, f"code {code} in {answered_ms:.1f} ms; {figures}")


def nesting(name):
    chat = ChatSocket()
    chat.send(nested_frame(64))
    at_limit = chat.read()
    chat.send(nested_frame(65))
    past_limit = chat.read()
    chat.close()
    passed = at_limit.get("seq") == 7 and past_limit.get("seq") is None and past_limit.get("code") == 6017
    report(name, passed, f"64 levels answered seq {at_limit.get('seq')}, 65 refused with code {past_limit.get('code')}")


# --- floods --------------------------------------------------------------------------------------------------------

def pipelined_frames(name):
    chat = ChatSocket()
    frames = b"".join(chat.frame('{"op":"getTotalUnreadMessageCount","seq":%d}' % seq) for seq in range(1, 20001))
    with Prober() as prober:
        start = time.monotonic()
        chat.connection.sendall(frames)
        answered = 0
        while answered < 20000:
            chat.read()
            answered += 1
        served_s = time.monotonic() - start
    chat.close()
    worst, figures = prober.summary()
    report(name, worst <= goal_ms, f"{answered} answered in {served_s:.1f} s; {figures}")


def many_bodies(name):
    body = siblings(b"{}", 21845)
    stop = False
    sent = [0]

    def client():
        connection = connect()
        while not stop:
            connection.sendall(request("POST", "/health", body))
            status, _ = read_answer(connection)
            if status is None:
                connection.close()
                connection = connect()
            sent[0] += 1
        connection.close()

    with Prober() as prober:
        clients = [threading.Thread(target=client) for _ in range(10)]
        for thread in clients:
            thread.start()
        time.sleep(3)
        stop = True
        for thread in clients:
            thread.join()
    worst, figures = prober.summary()
    report(name, worst <= goal_ms, f"{sent[0]} bodies of {len(body)} bytes answered in 3 s; {figures}")


def upgrade_body(name):
    connection = connect()
    start = time.monotonic()
    connection.sendall(request("POST", "/api/v1/auth/sessions", b"", b"Upgrade: websocket\r\nConnection: Upgrade\r\n")
                       .replace(b"Content-Length: 0", b"Content-Length: 209715200"))
    status, envelope = read_answer(connection)
    answered_ms = (time.monotonic() - start) * 1000
    connection.close()
    code = envelope.get("code") if envelope else None
    report(name, status == 413 and code == 41300, f"{status} ({code}) from the head in {answered_ms:.1f} ms")


# --- stalls --------------------------------------------------------------------------------------------------------

def stalled(name, sent, expected, limit):
    connection = connect()
    start = time.monotonic()
    if sent:
        connection.sendall(sent)
    status = None
    if expected:
        connection.settimeout(limit + 5)
        status, _ = read_answer(connection)
    gone = closed_within(connection, limit + 5)
    took = time.monotonic() - start
    connection.close()
    passed = status == expected and gone and took < limit + 2
    report(name, passed, f"{status or 'no answer'}, closed after {took:.1f} s (time-out {limit:.0f} s)")


def connection_cap(name):
    held = []
    try:
        for _ in range(max_connections):
            connection = connect()
            connection.sendall(b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            read_answer(connection)
            held.append(connection)
        extra = connect()
        extra.sendall(b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        status, envelope = read_answer(extra)
        extra.close()
    finally:
        for connection in held:
            connection.close()
    # The server hears the closes a moment later.
    status_after = None
    for _ in range(30):
        after = connect()
        after.sendall(b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        status_after, _ = read_answer(after)
        after.close()
        if status_after == 200:
            break
        time.sleep(0.1)
    code = envelope.get("code") if envelope else None
    report(name, status == 503 and code == 50300 and status_after == 200,
           f"connection {max_connections + 1} answered {status} ({code}); once they closed, {status_after}")


print(f"marovane-server on 127.0.0.1:{port}; goal: /health within {goal_ms:.0f} ms during each flood", flush=True)
probe("a body of 50,000 sibling objects to POST /health", body_of_siblings)
probe("a chat frame of 50,000 sibling objects, not logged in", frame_of_siblings)
probe("a chat frame nested 64 deep is read, 65 deep refused", nesting)
probe("20,000 pipelined chat frames on one socket", pipelined_frames)
probe("10 clients sending 64 KiB bodies for 3 s", many_bodies)
probe("an Upgrade header with 200 MB declared", upgrade_body)
probe("half a head", lambda name: stalled(name, b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n", 408, head_timeout))
probe("a head and half its body",
      lambda name: stalled(name, request("POST", "/api/v1/auth/sessions", b"{" * 100)[:-60], 408, body_timeout))
probe("a connection that sends nothing", lambda name: stalled(name, b"", None, head_timeout))
probe("an idle keep-alive connection",
      lambda name: stalled(name, b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 200, idle_timeout))
probe(f"{max_connections} connections held, one more", connection_cap)
print(f"{len(failed)} of 11 probes failed" if failed else "every probe passed", flush=True)
sys.exit(1 if failed else 0)
PY
