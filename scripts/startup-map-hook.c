// Preloaded into a program by scripts/startup-benchmark.sh: at the program's first request to map a window it
// prints the milliseconds since MAROVANE_MAP_T0 (nanoseconds of the real-time clock, taken just before the start)
// as "first_map_ms=X" on standard error and ends the program, so that a start is timed to the moment the window
// is asked for, to a fraction of a millisecond.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct {
    unsigned int sequence;
} map_cookie;

map_cookie xcb_map_window(void *connection, uint32_t window)
{
    map_cookie (*map)(void *, uint32_t) = (map_cookie(*)(void *, uint32_t))dlsym(RTLD_NEXT, "xcb_map_window");
    map_cookie cookie = map(connection, window);
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const char *start = getenv("MAROVANE_MAP_T0");
    if (start) {
        const long long elapsed = (long long)now.tv_sec * 1000000000LL + now.tv_nsec - atoll(start);
        fprintf(stderr, "first_map_ms=%.2f\n", elapsed / 1e6);
        _exit(0);
    }
    return cookie;
}
