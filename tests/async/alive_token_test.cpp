/*
 * Shows how a coroutine can tell, after a suspension, whether the object it works for still
 * exists. The owner holds an AliveToken, the coroutine takes an AliveFlag from it before
 * suspending, and it tests the flag before touching the owner again. The last test covers the flag
 * without a coroutine.
 */
#include "async/alive_token.h"

#include "async/completer.h"
#include "outcome_recorder.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>

using asynctest::observe;
using testsupport::runUntil;

namespace {

// Counts touches outside itself, so the count can be read after the owner is gone.
struct PlainOwner {
    explicit PlainOwner(std::shared_ptr<int> touches)
        : touches(std::move(touches))
    {
    }
    void touch() { ++*touches; }

    std::shared_ptr<int> touches;
    AliveToken alive;
};

// The gate is taken by value, so the coroutine holds its own copy; the owner is a raw pointer that
// may dangle after the wait.
QCoro::Task<bool> touchAfter(Completer<void> gate, PlainOwner *owner)
{
    // Must be taken before the first co_await, because reading owner->alive later would already
    // touch a destroyed object.
    const AliveFlag self = owner->alive.flag();
    co_await gate.future();
    if (!self)
        co_return false;
    owner->touch();
    co_return true;
}

} // namespace

TEST(AliveTokenTest, CoroutineLeavesADestroyedOwnerAlone)
{
    for (const bool destroyOwner : { false, true }) {
        SCOPED_TRACE(destroyOwner ? "owner destroyed while suspended" : "owner alive");
        Completer<void> gate;
        auto touches = std::make_shared<int>(0);
        auto owner = std::make_unique<PlainOwner>(touches);
        const auto outcome = observe(touchAfter(gate, owner.get()));
        if (destroyOwner)
            owner.reset();
        // Released after the owner may have been destroyed, so the coroutine wakes up to a flag
        // that is already dead.
        gate.complete();
        runUntil([&] { return outcome->done; });
        EXPECT_EQ(outcome->value, !destroyOwner);
        EXPECT_EQ(*touches, destroyOwner ? 0 : 1);
    }
}

TEST(AliveTokenTest, FlagsDieWithRenewAndWithASharedOwner)
{
    AliveToken token;
    const AliveFlag old = token.flag();
    token.renew();
    EXPECT_FALSE(old.alive());
    EXPECT_TRUE(token.flag().alive());
    // A flag that never came from a token counts as dead.
    EXPECT_FALSE(AliveFlag().alive());

    auto shared = std::make_shared<int>(1);
    // The flag watches the shared object without keeping it alive, otherwise the reset below
    // couldn't turn it off.
    const AliveFlag watching(shared);
    EXPECT_TRUE(watching.alive());
    shared.reset();
    EXPECT_FALSE(watching.alive());
}
