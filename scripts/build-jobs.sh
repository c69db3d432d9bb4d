# Sourced by the build scripts: how many compile jobs this machine holds now.
#   build_jobs COMPILER SANITIZE(ON|OFF)   sets build_jobs_count, and build_jobs_reason to why
#   build_jobs_done                        once the build is over: its memory is no longer held for it
# One job per core, but no more than the memory available now holds at the peak of one compile step. The
# library's unity files of 64 sources at -O0 peak at about 1.1 GB each with clang 14 and 2.3 GB with GCC 12
# (measured on this tree with /usr/bin/time over every step; GCC's median step is 0.5 GB, but the library's
# heavy steps run side by side at the start of a build); the sanitizers add about a third. MAROVANE_JOBS
# sets the number outright.
# Builds side by side: each build notes in a ledger (a file per build script, named by its process) the memory
# its jobs may take at their peak, and a build that starts while others run counts what they may still take
# (their note less what their processes hold now) as taken. The choice and the note are made under one lock, so
# two builds started together never both count the same memory.
build_jobs_count=1
build_jobs_reason=""
build_memory_ledger="${TMPDIR:-/tmp}/marovane-build-memory-$(id -u)"

# The resident MiB of a process and all its descendants.
build_tree_mb() {
  awk -v root="$1" '
    FNR == 1 {
      line = $0
      sub(/^.*\) /, "", line) # past the command name, which may hold blanks and parentheses
      split(line, field, " ")
      pid = FILENAME; sub(/^\/proc\//, "", pid); sub(/\/stat$/, "", pid)
      parent[pid] = field[2]; pages[pid] = field[22]
    }
    END {
      for (pid in parent) {
        for (up = pid; up != "" && up != "0" && up != root; up = parent[up]) if (++steps > 64) break
        steps = 0
        if (up == root) kib += pages[pid] * 4
      }
      print int(kib / 1024)
    }' /proc/[0-9]*/stat 2>/dev/null
}

# When a process started (clock ticks after boot): a note names its build by process and start, so a process
# that later takes the number of a build that ended is not taken for it.
build_started() {
  local stat
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 0
  stat="${stat##*) }"
  set -- $stat
  echo "${20}"
}

# The MiB the other builds of the ledger may still take; the notes of builds that ended go.
build_others_pending_mb() {
  local pending=0 note pid held started used
  for note in "$build_memory_ledger"/[0-9]*; do
    [ -f "$note" ] || continue
    pid="${note##*/}"
    [ "$pid" = "$$" ] && continue
    read -r held started <"$note" 2>/dev/null || true
    if [ -z "${started:-}" ] || [ "$(build_started "$pid")" != "$started" ]; then
      rm -f "$note"
      continue
    fi
    [[ "$held" =~ ^[0-9]+$ ]] || continue
    used="$(build_tree_mb "$pid")"
    [ "$held" -gt "${used:-0}" ] && pending=$((pending + held - ${used:-0}))
  done
  echo "$pending"
}

build_jobs() {
  local cxx="$1" sanitize="${2:-OFF}" cores per_job_mb available_mb pending_mb by_memory name lock
  cores="$(nproc)"
  if "$cxx" --version 2>/dev/null | head -n 1 | grep -q clang; then
    per_job_mb=1100
    name=clang
  else
    per_job_mb=2300
    name=GCC
  fi
  [ "$sanitize" = ON ] && per_job_mb=$((per_job_mb * 4 / 3))
  # Without a ledger to write (a folder that cannot be made) the build counts the memory free now, as alone.
  lock=""
  if mkdir -p "$build_memory_ledger" 2>/dev/null && exec {lock}>>"$build_memory_ledger/lock"; then
    flock "$lock"
  fi
  if [ -n "${MAROVANE_JOBS:-}" ]; then
    build_jobs_count="$MAROVANE_JOBS"
    build_jobs_reason="set by MAROVANE_JOBS"
  else
    available_mb="$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo 2>/dev/null)"
    [ -n "$available_mb" ] || available_mb=$((per_job_mb * cores))
    pending_mb=0
    [ -z "$lock" ] || pending_mb="$(build_others_pending_mb)"
    available_mb=$((available_mb - pending_mb))
    # A little is left for what else runs: the linker, the tests' own processes, the desktop.
    by_memory=$(((available_mb - 1024) / per_job_mb))
    [ "$by_memory" -ge 1 ] || by_memory=1
    build_jobs_count=$((by_memory < cores ? by_memory : cores))
    build_jobs_reason="$cores cores, $((available_mb > 0 ? available_mb / 1024 : 0)) GiB available"
    [ "$pending_mb" -gt 0 ] && build_jobs_reason="$build_jobs_reason besides $((pending_mb / 1024)) GiB other builds may still take"
    build_jobs_reason="$build_jobs_reason, about $((per_job_mb / 100))00 MB a job with $name"
  fi
  if [ -n "$lock" ]; then
    echo "$((build_jobs_count * per_job_mb)) $(build_started $$)" >"$build_memory_ledger/$$"
    flock -u "$lock"
    exec {lock}>&-
  fi
}

build_jobs_done() {
  rm -f "$build_memory_ledger/$$"
}
