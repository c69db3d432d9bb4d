/*
 * Turns the TimedOut that runUntil() throws into false; other exceptions pass through to the
 * caller.
 */
#include "support/reached.h"

#include "support/run_task.h"

namespace testsupport {

bool reached(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    try {
        runUntil(condition, timeout);
        return true;
    } catch (const TimedOut &) {
        return false;
    }
}

} // namespace testsupport
