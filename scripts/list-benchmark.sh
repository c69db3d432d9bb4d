#!/usr/bin/env bash
# Builds and runs the paged-list benchmark offscreen: fill time, time per scroll step and memory of the painted
# list, compared with widget rows (a QLabel per row) at 1,000 rows and at [rows].
#   scripts/list-benchmark.sh [rows] [page size] [plain|wrapped] [compare|painted|widgets]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MAROVANE_BUILD_DIR:-$root/build}"
cmake --build "$build" --parallel 3 --target paged_list_benchmark >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tests/benchmarks/paged_list_benchmark" "$@"
