#!/usr/bin/env bash
# Measures the client's first-window time and idle memory side by side with a bare Qt Widgets window.
#   scripts/startup-benchmark.sh [runs]
# Needs the probe at ../shared/tools (beside the clone) and a built client (scripts/dev.sh run or test).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tools="$root/../shared/tools"
runs="${1:-7}"
build="${MAROVANE_BUILD_DIR:-$root/build}"
floor_build="${TMPDIR:-/tmp}/marovane-qt-floor"

cmake -S "$tools/qt-floor" -B "$floor_build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$floor_build" >/dev/null

# Alternate the two programs so drift on the machine affects both alike.
for round in 1 2; do
  bash "$tools/startup-probe.sh" qt-floor "$runs" -- "$floor_build/qt-floor" | tail -1
  bash "$tools/startup-probe.sh" marovane "$runs" -- "$build/src/app/marovane" | tail -1
done
