# Sourced by the build scripts: how many compile jobs this machine holds now.
#   build_jobs COMPILER SANITIZE(ON|OFF)   sets build_jobs_count, and build_jobs_reason to why
# One job per core, but no more than the memory available now holds at the peak of one compile step. The
# library's unity files of 64 sources at -O0 peak at about 1.1 GB each with clang 14 and 2.3 GB with GCC 12
# (measured on this tree with /usr/bin/time over every step; GCC's median step is 0.5 GB, but the library's
# heavy steps run side by side at the start of a build); the sanitizers add about a third. MAROVANE_JOBS
# sets the number outright.
build_jobs_count=1
build_jobs_reason=""
build_jobs() {
  local cxx="$1" sanitize="${2:-OFF}" cores per_job_mb available_mb by_memory name
  cores="$(nproc)"
  if "$cxx" --version 2>/dev/null | head -n 1 | grep -q clang; then
    per_job_mb=1100
    name=clang
  else
    per_job_mb=2300
    name=GCC
  fi
  [ "$sanitize" = ON ] && per_job_mb=$((per_job_mb * 4 / 3))
  if [ -n "${MAROVANE_JOBS:-}" ]; then
    build_jobs_count="$MAROVANE_JOBS"
    build_jobs_reason="set by MAROVANE_JOBS"
    return
  fi
  available_mb="$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo 2>/dev/null)"
  [ -n "$available_mb" ] || available_mb=$((per_job_mb * cores))
  # A little is left for what else runs: the linker, the tests' own processes, the desktop.
  by_memory=$(((available_mb - 1024) / per_job_mb))
  [ "$by_memory" -ge 1 ] || by_memory=1
  build_jobs_count=$((by_memory < cores ? by_memory : cores))
  build_jobs_reason="$cores cores, $((available_mb / 1024)) GiB available, about $((per_job_mb / 100))00 MB a job with $name"
}
