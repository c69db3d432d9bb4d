/*
 * Checks how the listener set handles null, repeated adds, removal during a dispatch and clearing,
 * using listeners that count their calls.
 */
#include "platform/im/im_sdk_listener_set.h"

#include "platform/im/im_sdk_codes.h"
#include "platform/im/im_sdk_listeners.h"

#include <gtest/gtest.h>

namespace {

class CountingGroupListener final : public ImSdkGroupListener {
public:
    int calls = 0;
};

TEST(ImSdkListenerSetTest, AListenerIsAddedOnceAndOneRemovedDuringADispatchIsNotCalled)
{
    ImSdkListenerSet listeners;
    CountingGroupListener first;
    CountingGroupListener second;
    // The cast tells add() which listener type is meant, which a bare nullptr would not.
    EXPECT_EQ(listeners.add(static_cast<ImSdkGroupListener *>(nullptr)).code, ImSdkCode::kInvalidParameters);
    EXPECT_TRUE(listeners.add(&first).ok());
    // A repeated add reports success but changes nothing: first is still called only once below.
    EXPECT_TRUE(listeners.add(&first).ok());
    EXPECT_TRUE(listeners.add(&second).ok());

    listeners.dispatchGroup([&](ImSdkGroupListener &listener) {
        static_cast<CountingGroupListener &>(listener).calls++;
        // Runs inside the call to first, before second has had its turn, so the dispatch must
        // notice removals made while it is under way.
        listeners.remove(&second);
    });
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);

    listeners.clear();
    listeners.dispatchGroup([](ImSdkGroupListener &listener) { static_cast<CountingGroupListener &>(listener).calls++; });
    EXPECT_EQ(first.calls, 1);
}

} // namespace
