/*
 * Checks that unregistering from push at sign-out happens once, is shared by overlapping callers
 * and can be repeated after a failure. The cleanup object calls the push client and remembers
 * success, so later calls answer without reaching the client. The tests hold the client's
 * unregister call open with a completer to make callers overlap, then run the same cleanup through
 * the session's sign-out step and with the desktop client. The last test covers how a failure is
 * turned into a push code.
 */
#include "services/push/tim_push_cleanup.h"

#include "async/completer.h"
#include "platform/push/native_tim_push_client.h"
#include "platform/push/tim_push_client_error.h"
#include "providers/provider_container.h"
#include "services/im/im_connection_push_side.h"
#include "services/push/tim_push_providers.h"
#include "stores/auth/session_cleanup_registry.h"
#include "support/fake_tim_push_client.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::runtask::TaskOutcome;

TEST(TimPushCleanupTest, ConcurrentCallsShareOneRunAndLaterCallsAnswerAtOnce)
{
    auto client = std::make_shared<testsupport::FakeTimPushClient>();
    Completer<void> release;
    // The lambda takes a copy of the completer, and copies share one state, so completing release
    // below ends the call the client is waiting on.
    client->onUnregister = [release]() { return release.future(); };
    TimPushCleanup cleanup(client);

    auto first = std::make_shared<TaskOutcome<void>>();
    auto second = std::make_shared<TaskOutcome<void>>();
    // Both calls are started without being awaited, because waiting for the first would hang until
    // release completes. The outcomes are shared with the drivers, which fill them in later.
    auto firstDriver = testsupport::runtask::drive<void>(cleanup.clean(), first);
    auto secondDriver = testsupport::runtask::drive<void>(cleanup.clean(), second);
    // Lets queued work run first, so a second unregister call would have had its chance to appear
    // before the count is checked.
    testsupport::drainEvents();
    EXPECT_EQ(client->unregisterCalls, 1);
    EXPECT_FALSE(first->done);
    EXPECT_FALSE(second->done);

    release.complete();
    testsupport::runUntil([&] { return first->done && second->done; });
    EXPECT_FALSE(first->error);
    EXPECT_FALSE(second->error);
    EXPECT_TRUE(cleanup.isClean());

    // The client is not called again once clean, so the count stays at 1.
    testsupport::runTask(cleanup.clean());
    EXPECT_EQ(client->unregisterCalls, 1);
}

TEST(TimPushCleanupTest, APushClientFailureReachesEveryCallerAndTheNextCallTriesAgain)
{
    auto client = std::make_shared<testsupport::FakeTimPushClient>();
    Completer<void> release;
    client->onUnregister = [release]() { return release.future(); };
    TimPushCleanup cleanup(client);

    auto first = std::make_shared<TaskOutcome<void>>();
    auto second = std::make_shared<TaskOutcome<void>>();
    auto firstDriver = testsupport::runtask::drive<void>(cleanup.clean(), first);
    auto secondDriver = testsupport::runtask::drive<void>(cleanup.clean(), second);
    // One failed unregister call has to reach both callers, each with the push domain and code
    // intact and not as some general error.
    release.fail(timPushClientError(6013));
    testsupport::runUntil([&] { return first->done && second->done; });
    for (const auto &outcome : { first, second }) {
        ASSERT_TRUE(outcome->error);
        try {
            std::rethrow_exception(outcome->error);
        } catch (const ClientError &failure) {
            EXPECT_TRUE(failure.isCode(ClientError::Domain::Push, 6013));
        }
    }
    // A failure must not count as clean, or the next call would return at once and leave the
    // device registered.
    EXPECT_FALSE(cleanup.isClean());

    // Removes the held call, so the fake client falls back to its own answer, which succeeds.
    client->onUnregister = {};
    testsupport::runTask(cleanup.clean());
    // One call for the shared run that failed and one for the retry.
    EXPECT_EQ(client->unregisterCalls, 2);
    EXPECT_TRUE(cleanup.isClean());
}

// The sign-out's push step as the termination sequence runs it, with a Ref of the container.
const Provider<std::function<QCoro::Task<void>()>> signOutPushStepProbe("signOutPushStepProbe", [](Ref &ref) {
    // The step runs after this callback has returned, so it holds its own copy of the Ref.
    const Ref held = ref;
    return std::function<QCoro::Task<void>()>([held]() { return defaultSessionCleanups().pushCleanup()(held); });
});

TEST(TimPushCleanupTest, TheSignOutStepCleansOnceThroughTheSharedCleanup)
{
    auto client = std::make_shared<testsupport::FakeTimPushClient>();
    {
        // The override puts the fake client beneath the container's own cleanup, so the real
        // sign-out step can be run and its calls counted.
        ProviderContainer container({ timPushClientProvider.overrideWithValue(client) });
        const auto step = container.read(signOutPushStepProbe);
        testsupport::runTask(step());
        testsupport::runTask(step());
        EXPECT_EQ(client->unregisterCalls, 1);
        // The step left its mark on the cleanup that the provider hands out, so both work on the
        // same object.
        EXPECT_TRUE(container.read(timPushCleanupProvider)->isClean());
    }
}

TEST(TimPushCleanupTest, TheDesktopClientUnregistersAtOnceAndGoesWithItsContainer)
{
    // Declared outside the block to keep the client alive after the container is gone; otherwise
    // its disposed flag could not be read.
    std::shared_ptr<TimPushClient> client;
    {
        ProviderContainer container;
        client = container.read(timPushClientProvider);
        testsupport::runTask(container.read(timPushCleanupProvider)->clean());
        // The cast is unchecked and relies on the provider's default being a NativeTimPushClient.
        // Cleaning alone does not dispose the client; the end of the container does.
        EXPECT_FALSE(std::static_pointer_cast<NativeTimPushClient>(client)->isDisposed());
    }
    EXPECT_TRUE(std::static_pointer_cast<NativeTimPushClient>(client)->isDisposed());
}

// The chat connection keeps a clean-up pending on the push client's own failure, read by its code; any other
// failure, a client error of another domain included, carries no push code.
TEST(TimPushClientErrorTest, OnlyThePushClientsOwnFailureGivesItsCode)
{
    EXPECT_EQ(ImConnectionPushSide::cleanupFailureCode(std::make_exception_ptr(timPushClientError(6013))), 6013);
    // Carries the same code 6013 but in the chat domain, so comparing the number alone would
    // wrongly take it for a push failure.
    EXPECT_EQ(ImConnectionPushSide::cleanupFailureCode(std::make_exception_ptr(
                  ClientError::chat(ClientError::Kind::State, QStringLiteral("x")).withCode(6013))),
        std::nullopt);
    EXPECT_EQ(ImConnectionPushSide::cleanupFailureCode(std::make_exception_ptr(std::runtime_error("x"))), std::nullopt);
}

} // namespace
