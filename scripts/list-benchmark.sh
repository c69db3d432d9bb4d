#!/usr/bin/env bash
# Builds and runs the paged-list benchmark offscreen: fill time, time per scroll step and memory of the painted
# list, compared with widget rows (a QLabel per row) at 1,000 rows and at [rows], the worst step beside its goal.
#   scripts/list-benchmark.sh [rows] [page size] [plain|wrapped] [compare|painted|widgets]
# "all" runs the three list benchmarks one after the other (paged list, message timeline, chats list), each
# figure beside its goal and a baseline measured in the same run.
#   scripts/list-benchmark.sh all
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MAROVANE_BUILD_DIR:-$root/build}"
if [[ "${1:-}" == "all" ]]; then
    cmake --build "$build" --parallel 2 --target paged_list_benchmark message_timeline_benchmark chats_list_benchmark >/dev/null
    for program in paged_list_benchmark message_timeline_benchmark chats_list_benchmark; do
        QT_QPA_PLATFORM=offscreen TZ=Asia/Shanghai "$build/tests/benchmarks/$program"
    done
    exit 0
fi
cmake --build "$build" --parallel 2 --target paged_list_benchmark >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tests/benchmarks/paged_list_benchmark" "$@"
