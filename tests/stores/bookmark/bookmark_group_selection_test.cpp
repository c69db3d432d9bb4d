/*
 * Checks that a bookmark group can be chosen only while the membership capabilities are loaded
 * with their benefits switch on. Each case overrides the capabilities provider in a fresh
 * container and reads the answer while loading, once loaded and during a refresh, with a listener
 * counting notifications.
 */
#include "stores/bookmark/bookmark_group_selection.h"

#include "async/event_loop.h"
#include "providers/provider_container.h"
#include "stores/membership/membership_capabilities_providers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

enum class CapabilityAnswer { benefitsOn, benefitsOff, failure };

TEST(BookmarkGroupSelectionTest, OnlyLoadedCapabilitiesWithTheBenefitsSwitchAllowAChoice)
{
    const std::vector<std::pair<CapabilityAnswer, bool>> cases = {
        { CapabilityAnswer::benefitsOn, true },
        { CapabilityAnswer::benefitsOff, false },
        { CapabilityAnswer::failure, false },
    };
    for (const auto &[answer, expected] : cases) {
        SCOPED_TRACE(static_cast<int>(answer));
        ProviderContainer container({ membershipModuleCapabilitiesProvider.overrideWith(
            [answer = answer](Ref) -> QCoro::Task<MembershipModuleCapabilities> {
                // Suspending here keeps the first load pending, so the check right after listening
                // sees the loading state. The answer is read after the suspension, and captures
                // live in the closure rather than the coroutine frame, so the closure must still
                // exist then.
                co_await afterCurrentEvent();
                if (answer == CapabilityAnswer::failure)
                    throw std::runtime_error("capabilities unavailable");
                MembershipModuleCapabilities capabilities;
                capabilities.moduleEnabled = true;
                capabilities.benefitsEnabled = answer == CapabilityAnswer::benefitsOn;
                co_return capabilities;
            }) });
        int changes = 0;
        QObject context;
        listenBookmarkGroupSelection(&context, container, [&changes] { ++changes; });
        EXPECT_FALSE(bookmarkGroupSelectionEnabled(container));
        testsupport::runUntil([&container] { return !container.read(membershipModuleCapabilitiesProvider).isLoading(); });
        EXPECT_EQ(bookmarkGroupSelectionEnabled(container), expected);
        // A refresh over the loaded value reads as loading again.
        container.invalidate(membershipModuleCapabilitiesProvider);
        EXPECT_FALSE(bookmarkGroupSelectionEnabled(container));
        testsupport::runUntil([&container] { return !container.read(membershipModuleCapabilitiesProvider).isLoading(); });
        // The count spans both loads, and a case whose answer stays false must still notify at
        // least once.
        EXPECT_GE(changes, 1);
    }
}

} // namespace
