/*
 * Checks the controller that runs push lifecycle passes one at a time, the startup permission
 * request that leads to such a pass, and the closing of the native client's text stream.
 * Completers stand for the slow work, so a test decides when a pass or an answer ends and whether
 * it fails. Requests made during a pass are merged into a single further pass. The permission is
 * asked for once, and its answer, good or bad, triggers a lifecycle pass unless the object was
 * disposed first.
 */
#include "services/push/tim_push_lifecycle_controller.h"
#include "services/push/tim_push_startup_permission.h"

#include "async/completer.h"
#include "platform/push/native_tim_push_client.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(TimPushLifecycleTest, RetriesDuringAPassAreFoldedIntoOneFurtherPass)
{
    std::vector<Completer<void>> passes;
    // Each pass adds its own completer, so the size of the vector is the number of passes started
    // and passes[n] controls the end of one of them.
    TimPushLifecycleController controller([&passes]() -> QCoro::Task<void> {
        passes.emplace_back();
        return passes.back().future();
    });
    EXPECT_EQ(controller.state().status, TimPushLifecycleStatus::Unsupported);

    // The first pass starts inside retry() itself, which the size check right after it depends on.
    controller.retry();
    ASSERT_EQ(passes.size(), 1u);
    controller.retry();
    controller.retry();
    controller.retry();
    EXPECT_EQ(passes.size(), 1u) << "one pass at a time";

    passes[0].complete();
    // The further pass starts only after the first has ended, so the test has to let events run
    // before it can complete passes[1].
    testsupport::runUntil([&] { return passes.size() == 2; });
    passes[1].complete();
    testsupport::runUntil([&] { return !controller.isDraining(); });
    EXPECT_EQ(passes.size(), 2u) << "the three requests during the first pass make one further pass";
    // Equal counts mean no request is left waiting, even though four retries were served by two
    // passes.
    EXPECT_EQ(controller.handledPasses(), controller.requestedPasses());
    EXPECT_EQ(controller.state().status, TimPushLifecycleStatus::Unsupported);

    controller.retry();
    ASSERT_EQ(passes.size(), 3u);
    // A pass that throws must still end the drain; otherwise the controller would stay busy and
    // later retries would start nothing.
    passes[2].fail(std::runtime_error("push sdk"));
    testsupport::runUntil([&] { return !controller.isDraining(); });
    EXPECT_EQ(controller.handledPasses(), controller.requestedPasses()) << "a failed pass still ends the drain";
}

struct StartupPermissionRig {
    bool ready = false;
    int requests = 0;
    int retries = 0;
    Completer<void> answer;
    // Declared last and so destroyed first, while the members its callbacks use still exist.
    std::unique_ptr<TimPushStartupPermission> permission;

    StartupPermissionRig()
    {
        // The callbacks capture this, so a rig must stay where it was built and not be copied or
        // moved.
        permission = std::make_unique<TimPushStartupPermission>(TimPushStartupPermission::Ports {
            [this] { return ready; },
            [this]() -> QCoro::Task<void> {
                ++requests;
                return answer.future();
            },
            [this] { ++retries; },
        });
    }
};

TEST(TimPushStartupPermissionTest, AsksOnceWhenReadyAfterAFrameAndThenAsksForALifecyclePass)
{
    StartupPermissionRig rig;
    // Being scheduled while not ready does not use up the single request: the next schedule(),
    // with ready set, still asks.
    rig.permission->schedule();
    testsupport::runUntilIdle();
    EXPECT_EQ(rig.requests, 0) << "signed out, or the profile still to complete";

    rig.ready = true;
    rig.permission->schedule();
    EXPECT_EQ(rig.requests, 0) << "waits for the frame";
    testsupport::runUntil([&] { return rig.requests == 1; });
    // Scheduled again while the first request is still unanswered, so these calls must not lead to
    // a second one.
    rig.permission->schedule();
    rig.permission->schedule();
    testsupport::runUntilIdle();
    EXPECT_EQ(rig.requests, 1);
    EXPECT_EQ(rig.retries, 0);

    // A failed request is followed by a lifecycle pass just like an answered one.
    rig.answer.fail(std::runtime_error("denied"));
    testsupport::runUntil([&] { return rig.retries == 1; });
    rig.permission->schedule();
    testsupport::runUntilIdle();
    EXPECT_EQ(rig.requests, 1) << "at most once per lifetime";
}

TEST(TimPushStartupPermissionTest, DisposedBeforeTheAnswerAsksForNoPass)
{
    StartupPermissionRig rig;
    rig.ready = true;
    // Asks directly, without the wait for a frame that schedule() has, so the count can be checked
    // on the next line.
    rig.permission->requestIfReady();
    ASSERT_EQ(rig.requests, 1);
    // Disposed while the request is open: the answer still arrives, but the callback for a pass
    // must not run.
    rig.permission->dispose();
    rig.answer.complete();
    testsupport::runUntilIdle();
    EXPECT_EQ(rig.retries, 0);
}

TEST(NativeTimPushClientTest, DisposeClosesTheTextStreamOnce)
{
    NativeTimPushClient client;
    QObject listener;
    int texts = 0;
    client.texts().subscribe(&listener, [&texts](const QString &) { ++texts; });
    client.texts().emit(QStringLiteral("a"));
    client.dispose();
    // The second call must have no effect, so an owner may dispose a client that is already
    // disposed.
    client.dispose();
    // Emitting on the closed stream is allowed and reaches nobody, which leaves the count at 1
    // from the first text.
    client.texts().emit(QStringLiteral("b"));
    EXPECT_EQ(texts, 1);
    EXPECT_TRUE(client.isDisposed());
    EXPECT_TRUE(client.texts().isClosed());
}

} // namespace
