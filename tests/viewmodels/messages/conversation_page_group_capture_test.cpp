/*
 * Checks how a group page makes itself known to the capture coordinator: when it asks for a
 * context, what follows the answer and how often it tries again. A recording coordinator takes the
 * place of the real one by a provider override, so it has to be in the container before the page
 * opens. With a context the page registers its surface and loads its messages a second time;
 * without one it asks again on a timer. Asking requires a group with an id, on top and in the
 * foreground.
 */
#include "viewmodels/messages/conversation_group_fixture.h"

#include "async/completer.h"
#include "providers/provider_container.h"
#include "stores/groups/group_capture_coordinator.h"
#include "stores/groups/group_capture_coordinator_providers.h"

#include <gtest/gtest.h>

namespace {

using namespace conversationgrouptest;

// Answers prepareContext from a script (a usable context unless told otherwise) and records the surfaces.
class RecordingCaptureCoordinator final : public GroupCaptureCoordinator {
public:
    QCoro::Task<std::optional<GroupCaptureContext>> prepareContext(qint64 chatGroupId, QString providerGroupId) override
    {
        // Recorded before the wait, so a test can see the question while the answer is still held
        // back.
        asked << QStringLiteral("%1/%2").arg(chatGroupId).arg(providerGroupId);
        if (gate) {
            auto waiting = gate->future();
            co_await std::move(waiting);
        }
        // Read after the gate, so the outcome can still be changed while the answer is held back.
        if (!usable)
            co_return std::nullopt;
        GroupCaptureContext context;
        context.enabled = true;
        context.chatGroupId = chatGroupId;
        context.providerGroupId = providerGroupId;
        co_return context;
    }
    void registerSurface(const GroupCaptureContext &, const QString &key, std::function<bool()> isVisible) override
    {
        registered << key;
        // Keeps the page's own check, so a test can ask at any later time whether the page counts
        // as visible.
        visible = std::move(isVisible);
    }
    void surfaceVisibilityChanged() override { ++visibilityChanges; }
    void unregisterSurface(const QString &key) override { unregistered << key; }

    bool usable = true;
    std::optional<Completer<void>> gate; // holds the answer back until completed
    QStringList asked;
    QStringList registered;
    QStringList unregistered;
    std::function<bool()> visible;
    int visibilityChanges = 0;
};

struct CaptureFixture : GroupPageFixture {
    std::shared_ptr<RecordingCaptureCoordinator> coordinator = std::make_shared<RecordingCaptureCoordinator>();
    QList<qint64> loadLimits;

    CaptureFixture()
    {
        // The list is read when the load runs, not when the handler is set, so a test may change
        // it between loads.
        client->onLoadMessages = [this](ImConversationKey, qint64 limit) -> QCoro::Task<QList<ImMessage>> {
            loadLimits << limit;
            co_return latest;
        };
    }

    void signInWithCoordinator()
    {
        // The settings and the provider are given the same client, so requests made by either way
        // reach the same test server.
        net.settings.httpClient = net.httpClient();
        start(imconnectiontest::signedInAs(QStringLiteral("1")),
            { appHttpClientProvider.overrideWithValue(net.settings.httpClient),
                groupCaptureCoordinatorProvider.overrideWithValue(coordinator) });
        guardReady(true);
    }
};

TEST(ConversationGroupCaptureTest, AVisibleGroupPageRegistersOnceAndReloadsTheLatestHundredMessages)
{
    CaptureFixture f;
    f.coordinator->gate.emplace();
    f.signInWithCoordinator();
    f.openGroup();
    f.waitLoaded();
    // With the context held back only the first load, of 30 messages, has run.
    EXPECT_EQ(f.loadLimits, QList<qint64> { 30 });
    // Notices that came before the registration show up with the reload after it.
    f.coordinator->gate->complete();
    runUntil([&f] { return f.loadLimits.size() == 2; });
    // Emptied only after the waiting answer has gone through; from here on contexts are answered
    // at once.
    f.coordinator->gate.reset();
    EXPECT_EQ(f.coordinator->asked, QStringList { QStringLiteral("42/@TGS#1") });
    EXPECT_EQ(f.coordinator->registered, QStringList { f.page->capture().state().captureSurfaceKey });
    EXPECT_EQ(f.loadLimits.last(), 100);
    ASSERT_TRUE(f.coordinator->visible);
    EXPECT_TRUE(f.coordinator->visible());
    f.page->setRouteCurrent(false);
    EXPECT_FALSE(f.coordinator->visible()) << "a covered page is not on screen";

    // Coming back to a registered page asks nothing more.
    f.page->setRouteCurrent(true);
    // Gives a second question the chance to be asked before the count is checked.
    drainEvents();
    EXPECT_EQ(f.coordinator->asked.size(), 1);
    EXPECT_GT(f.coordinator->visibilityChanges, 0);

    // A recovery that ends well registers again and reloads again.
    testsupport::runTask(f.page->load().refreshAfterRecovery());
    runUntil([&f] { return f.coordinator->registered.size() == 2; });
    // Only loads of 100 are counted, because the recovery makes a load of its own as well.
    runUntil([&f] { return f.loadLimits.count(100) == 2; });

    // Read before the teardown, so the comparison does not depend on the state left after it.
    const QString key = f.page->capture().state().captureSurfaceKey;
    f.page->teardown();
    EXPECT_EQ(f.coordinator->unregistered.last(), key);
}

TEST(ConversationGroupCaptureTest, MissingContextsAreRetriedAfterOneTwoAndFourSecondsThenGivenUp)
{
    CaptureFixture f;
    f.coordinator->usable = false;
    f.signInWithCoordinator();
    f.openGroup();
    f.waitLoaded();
    // The first question comes with the opening; the three retries bring the total to four.
    ASSERT_EQ(f.coordinator->asked.size(), 1);
    const std::chrono::milliseconds delays[] = { 1000ms, 2000ms, 4000ms };
    for (const auto delay : delays) {
        const int before = static_cast<int>(f.coordinator->asked.size());
        // Stops one millisecond short: for the first delay nothing is asked at 999 ms, and the
        // question comes at 1000 ms.
        f.clock.advance(delay - 1ms);
        drainEvents();
        EXPECT_EQ(f.coordinator->asked.size(), before);
        f.clock.advance(1ms);
        runUntil([&f, before] { return f.coordinator->asked.size() == before + 1; });
    }
    EXPECT_FALSE(f.page->capture().captureRetryArmed()) << "no fourth retry";
    EXPECT_TRUE(f.coordinator->registered.isEmpty());
}

TEST(ConversationGroupCaptureTest, OneToOnePagesGroupsWithoutIdAndCoveredPagesAskNothing)
{
    {
        CaptureFixture f;
        f.signInWithCoordinator();
        f.open();
        f.waitLoaded();
        EXPECT_TRUE(f.coordinator->asked.isEmpty());
    }
    {
        CaptureFixture f;
        f.signInWithCoordinator();
        // A group conversation without the numeric id, which the coordinator would need to prepare
        // a context.
        f.openGroup(std::nullopt);
        f.waitLoaded();
        EXPECT_TRUE(f.coordinator->asked.isEmpty());
    }
    {
        CaptureFixture f;
        f.signInWithCoordinator();
        ConversationPageArgs args { .conversation = ImConversationKey::group(kImGroup), .chatGroupId = kChatGroupId };
        // Built by hand instead of with openGroup(), so that the page is covered before its
        // loading is waited for.
        f.page = std::make_unique<ConversationPageState>(*f.container, args, &f.clock);
        f.page->start();
        f.page->setRouteCurrent(false);
        f.waitLoaded();
        EXPECT_TRUE(f.coordinator->asked.isEmpty());
        // Sent to the background before it is uncovered, so that at no moment do both conditions
        // hold.
        f.page->setAppResumed(false);
        f.page->setRouteCurrent(true);
        drainEvents();
        EXPECT_TRUE(f.coordinator->asked.isEmpty()) << "in the background";
        f.page->setAppResumed(true);
        // Now the page is both on top and in the foreground, and the question put off until then
        // is asked.
        runUntil([&f] { return !f.coordinator->asked.isEmpty(); });
    }
}

} // namespace
