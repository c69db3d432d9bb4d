// A publish whose outcome is not known when the editor goes away (the process ended while "发布中" showed) is kept
// with the draft and offered as "确认发布结果" by the next editor of the same context, which never sends a second
// post: it reads the publication back, or repeats the same request under the same key.
#include "viewmodels/post/publish_flow_fixture.h"

#include "async/fire_and_forget.h"
#include "stores/auth/session_cleanup_registry.h"
#include "stores/auth/session_termination_coordinator.h"
#include "stores/post/post_draft.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kPendingCreatePath = QStringLiteral("/api/v1/posts");
const QString kPendingStatusPath = QStringLiteral("/api/v2/post-publications/pub-1");
const QString kPendingPublishPath = QStringLiteral("/api/v2/post-publications/pub-1/publish");

Json pendingPostJson(qint64 id)
{
    return Json { { "id", id }, { "content", "海边" }, { "comment_presentation", "v2" } };
}

FakeResponse pendingRefusal(int status, qint64 code, const char *message)
{
    return FakeResponse::json(status, Json { { "code", code }, { "message", message }, { "data", nullptr } });
}

enum class Road { Post, Publication };

// Opens the editor, writes, adds an image on the publication road, and publishes into a server that never
// answers; the editor then goes away with the request in flight, as when the process is ended.
void publishIntoSilence(PublishFlowFixture &f, Road road)
{
    f.net.server.on(QStringLiteral("POST"), kPendingCreatePath, FakeResponse::never());
    f.net.server.on(QStringLiteral("POST"), kPendingPublishPath, FakeResponse::never());
    f.net.server.on(QStringLiteral("POST"), kPublishPreparePath,
        FakeResponse::envelope(publishPreparedJson(QStringLiteral("pub-1"), 1)));
    auto page = f.open();
    page->setContent(QStringLiteral("  海边 "));
    page->applyTopics({ ContentTopic { 5, QStringLiteral("旅行") } });
    if (road == Road::Publication) {
        f.pick(*page, { publishPickedBytes(QStringLiteral("1.jpg")) });
        runUntil([&] { return page->state().prepared.has_value() && !page->state().preparing; });
    }
    fireAndForget(page->publisher().publish());
    const QString path = road == Road::Post ? kPendingCreatePath : kPendingPublishPath;
    runUntil([&] { return f.requestsTo(path).size() == 1; });
    EXPECT_EQ(page->publisher().actionText(), QStringLiteral("发布中"));
    page.reset();
}

std::optional<PostDraft> storedDraft(PublishFlowFixture &f)
{
    auto probe = f.open();
    return runTask(f.store->load(*probe->draftScope()));
}

TEST(PublishPendingPublicationTest, TheNextEditorOffersTheConfirmationAndItNeverPostsTwice)
{
    const struct {
        const char *name;
        Road road;
        FakeResponse answer; // to the repeated request
        const char *opened; // none: not opened
        bool pendingAfter;
        const char *toast; // the last one; none: no toast; empty: the network client's own message
    } cases[] = {
        { "a post that went through", Road::Post, FakeResponse::envelope(pendingPostJson(91)), "/posts/91", false,
            nullptr },
        { "a post refused for sure", Road::Post, pendingRefusal(422, 42210, "内容不合规"), nullptr, false,
            "内容不合规" },
        { "a post still unanswered", Road::Post, pendingRefusal(503, 50301, "服务繁忙"), nullptr, true, "" },
        { "a publication still ready", Road::Publication, FakeResponse::envelope(pendingPostJson(92)), "/posts/92",
            false, nullptr },
        { "a publication refused for sure", Road::Publication, pendingRefusal(422, 42201, "内容不合规"), nullptr, false,
            "内容不合规" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PublishFlowFixture f;
        publishIntoSilence(f, c.road);
        const QList<RecordedRequest> first
            = f.requestsTo(c.road == Road::Post ? kPendingCreatePath : kPendingPublishPath);
        ASSERT_EQ(first.size(), 1);

        f.net.server.on(QStringLiteral("POST"), kPendingCreatePath, c.answer);
        f.net.server.on(QStringLiteral("POST"), kPendingPublishPath, c.answer);
        f.net.server.on(QStringLiteral("GET"), kPendingStatusPath,
            FakeResponse::envelope(publishPreparedJson(QStringLiteral("pub-1"), 1)));
        auto page = f.open();
        QSignalSpy toasts(page.get(), &PublishPostPageState::toastRequested);
        QSignalSpy replaced(page.get(), &PublishPostPageState::replaceRequested);
        // The text is back, locked, with the action that asks for the outcome first.
        EXPECT_EQ(page->state().content, QStringLiteral("  海边 "));
        EXPECT_EQ(page->state().topics, (QList<ContentTopic> { { 5, QStringLiteral("旅行") } }));
        EXPECT_EQ(page->publisher().actionText(), QStringLiteral("确认发布结果"));
        EXPECT_TRUE(page->publisher().actionEnabled());
        EXPECT_TRUE(page->editorLocked());
        EXPECT_FALSE(page->canPopDirectly());
        if (c.road == Road::Publication) {
            ASSERT_EQ(page->state().images.size(), 1);
            EXPECT_EQ(page->state().images[0].status, PublishPickedImage::Status::Uploaded);
            EXPECT_EQ(page->images().watermarkNotice(), PublishImageQueue::kPendingNotice);
        }
        const qsizetype prepares = f.requestsTo(kPublishPreparePath).size();

        runTask(page->publisher().publish());
        const QList<RecordedRequest> sent
            = f.requestsTo(c.road == Road::Post ? kPendingCreatePath : kPendingPublishPath);
        ASSERT_EQ(sent.size(), 2);
        // The same request under the same key: the server answers a duplicate with the first post.
        EXPECT_EQ(sent[1].header("Idempotency-Key"), first[0].header("Idempotency-Key"));
        EXPECT_FALSE(sent[1].header("Idempotency-Key").isEmpty());
        EXPECT_EQ(sent[1].body, first[0].body);
        if (c.road == Road::Publication) {
            EXPECT_EQ(f.requestsTo(kPendingStatusPath).size(), 1) << "the state is read before anything is sent";
            EXPECT_EQ(sent[1].header("Idempotency-Key"), QByteArray("pub-1"));
        }
        if (c.opened) {
            ASSERT_EQ(replaced.size(), 1);
            EXPECT_EQ(replaced[0][0].toString(), QString::fromUtf8(c.opened));
        } else {
            EXPECT_TRUE(replaced.isEmpty());
        }
        if (c.toast) {
            ASSERT_FALSE(toasts.isEmpty());
            if (*c.toast)
                EXPECT_EQ(toasts.last()[0].toString(), QString::fromUtf8(c.toast));
        } else {
            EXPECT_TRUE(toasts.isEmpty());
        }
        EXPECT_EQ(page->state().pendingPublicationId.has_value(), c.pendingAfter);
        if (!c.opened && !c.pendingAfter) {
            // Refused: the editor is the user's again, and images get a fresh preview to publish from.
            EXPECT_FALSE(page->editorLocked());
            EXPECT_EQ(page->state().content, QStringLiteral("  海边 "));
            if (c.road == Road::Publication)
                runUntil(
                    [&] { return f.requestsTo(kPublishPreparePath).size() == prepares + 1 && page->state().prepared; });
        }
        page.reset();
        drainEvents();

        const std::optional<PostDraft> stored = storedDraft(f);
        if (c.opened) {
            EXPECT_FALSE(stored) << "a published post leaves no draft";
        } else {
            ASSERT_TRUE(stored) << "the text outlives an unknown or refused outcome";
            EXPECT_EQ(stored->content, QStringLiteral("  海边 "));
            EXPECT_EQ(stored->pendingPublication.has_value(), c.pendingAfter);
        }
    }
}

TEST(PublishPendingPublicationTest, AnUncertainFailureKeepsTheRequestOnDiskAndARefusalDropsItButNotTheDraft)
{
    PublishFlowFixture f;
    int answers = 0;
    f.net.server.on(QStringLiteral("POST"), kPendingCreatePath, [&answers](const RecordedRequest &) {
        return ++answers == 1 ? pendingRefusal(503, 50301, "服务繁忙") : pendingRefusal(422, 42210, "内容不合规");
    });
    auto page = f.open();
    page->setContent(QStringLiteral("今天的海"));
    runTask(page->publisher().publish());
    // In this run the text post stays editable, as before; only the stored request remembers the key.
    EXPECT_FALSE(page->editorLocked());
    std::optional<PostDraft> stored = runTask(f.store->load(*page->draftScope()));
    ASSERT_TRUE(stored && stored->pendingPublication);
    EXPECT_EQ(stored->pendingPublication->kind, PostPendingPublication::Kind::Post);
    EXPECT_EQ(stored->pendingPublication->accountId, QStringLiteral("1001"));
    EXPECT_EQ(stored->pendingPublication->idempotencyKey.toUtf8(),
        f.requestsTo(kPendingCreatePath)[0].header("Idempotency-Key"));

    runTask(page->publisher().publish());
    drainEvents();
    stored = runTask(f.store->load(*page->draftScope()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->content, QStringLiteral("今天的海"));
    EXPECT_FALSE(stored->pendingPublication);
}

TEST(PublishPendingPublicationTest, ASignOutDropsThePendingRequestAndTheDraftStays)
{
    // Only the draft store's own sign-out entry of the application's list.
    PublishFlowFixture f({ sessionCleanupRegistryProvider.overrideWith([](Ref &) {
        auto registry = std::make_shared<SessionCleanupRegistry>();
        const SessionCleanupRegistry defaults = defaultSessionCleanups();
        for (const auto &entry : defaults.accountClears()) {
            if (entry.name == "postPendingPublications")
                registry->addAccountClear(entry.name, entry.clear);
        }
        return std::shared_ptr<const SessionCleanupRegistry>(registry);
    }) });
    publishIntoSilence(f, Road::Post);
    ASSERT_TRUE(storedDraft(f)->pendingPublication);

    const auto coordinator = f.container->read(sessionTerminationCoordinatorProvider.notifier());
    (void)runTask(coordinator->terminate({ .serverAlreadyConfirmed = true }));
    f.signIn(QStringLiteral("1001"));
    const std::optional<PostDraft> stored = storedDraft(f);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->content, QStringLiteral("  海边 "));
    EXPECT_FALSE(stored->pendingPublication);
    auto page = f.open();
    EXPECT_EQ(page->publisher().actionText(), QStringLiteral("发布"));
    EXPECT_FALSE(page->editorLocked());
}

} // namespace
