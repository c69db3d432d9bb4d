/*
 * Clamps a limit to the range of a non-negative int in milliseconds: -5 becomes 0, and a larger
 * value than int holds becomes its maximum.
 */
#include "async/with_timeout.h"

#include <algorithm>
#include <limits>

namespace asyncdetail {

std::chrono::milliseconds timerInterval(std::chrono::milliseconds limit)
{
    constexpr std::chrono::milliseconds kLongest { std::numeric_limits<int>::max() };
    return std::clamp(limit, std::chrono::milliseconds::zero(), kLongest);
}

} // namespace asyncdetail
