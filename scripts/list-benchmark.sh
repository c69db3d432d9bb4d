#!/usr/bin/env bash
# Builds and runs the painted paged-list benchmark offscreen: fill time, time per scroll step, memory.
#   scripts/list-benchmark.sh [rows] [page size] [plain]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MAROVANE_BUILD_DIR:-$root/build}"
cmake --build "$build" --parallel 3 --target paged_list_benchmark >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tests/benchmarks/paged_list_benchmark" "$@"
