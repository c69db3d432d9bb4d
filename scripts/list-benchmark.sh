#!/usr/bin/env bash
# Builds and runs the paged-list benchmark offscreen: fill time, time per scroll step and memory of the painted
# list, compared with widget rows (a QLabel per row) at 1,000 rows and at [rows], the worst step beside its goal.
#   scripts/list-benchmark.sh [rows] [page size] [plain|wrapped] [compare|painted|widgets]
# "all" runs the three list benchmarks one after the other (paged list, message timeline, chats list), each
# figure beside its goal and a baseline measured in the same run.
#   scripts/list-benchmark.sh all
# "instructions" runs one measurement (default: the painted list) under callgrind and counts every scroll
# step's instructions, which the load of other processes does not change; slow (minutes at 10,000 rows).
#   scripts/list-benchmark.sh instructions [rows] [page size] [plain|wrapped] [painted|standard]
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
if [[ "${1:-}" == "instructions" ]]; then
    cmake --build "$build" --parallel 2 --target paged_list_benchmark >/dev/null
    dumps="$(mktemp -d)"
    trap 'rm -rf "$dumps"' EXIT
    MAROVANE_LIST_RUNS=1 MAROVANE_LIST_CALLGRIND_OUT="$dumps/steps" QT_QPA_PLATFORM=offscreen \
        valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$dumps/steps" --log-file="$dumps/log" \
        "$build/tests/benchmarks/paged_list_benchmark" "${2:-10000}" "${3:-50}" "${4:-wrapped}" "${5:-painted}"
    exit 0
fi
cmake --build "$build" --parallel 2 --target paged_list_benchmark >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tests/benchmarks/paged_list_benchmark" "$@"
