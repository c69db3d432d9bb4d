#pragma once

#include <chrono>
#include <functional>

namespace testsupport {

// Long enough for a step of a journey on a loaded machine; only a failing wait takes it.
inline constexpr std::chrono::milliseconds kReachedTimeout = std::chrono::seconds(20);

// Whether the condition came true within the time given, the event loop running meanwhile. Asserted, a failure
// names its line: ASSERT_TRUE(reached(...)). A condition that throws passes its failure on.
[[nodiscard]] bool reached(
    const std::function<bool()> &condition, std::chrono::milliseconds timeout = kReachedTimeout);

} // namespace testsupport
