/*
 * Runs the publish page's state object against a fake HTTP server and checks what its publisher
 * sends, which toasts and navigation signals follow, and what stays pending afterwards. A
 * text-only post goes out as a single create request, while a post with an image is prepared as
 * "pub-1" first and then published through that publication. Each test registers its server
 * answers, opens an editor, presses publish through publishAndWait and then inspects the recorded
 * requests, the signal spies and the page state. Answers have to be registered before the step
 * that triggers the request. Much of the checking concerns uncertain outcomes, where a second
 * press must not create a second post.
 */
#include "viewmodels/post/publish_post_publisher.h"

#include "viewmodels/post/publish_flow_fixture.h"

#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "stores/activity/activity_entry_change.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Text-only posts are created here in one request; posts with an image use the two publication
// paths below instead.
const QString kPublishCreatePath = QStringLiteral("/api/v1/posts");
// The id in this path and the next must match the one publishReadyEditor puts in its prepare
// answer, otherwise the publisher's requests miss the registered handlers.
const QString kPublishPublicationPath = QStringLiteral("/api/v2/post-publications/pub-1");
const QString kPublishPublishPath = QStringLiteral("/api/v2/post-publications/pub-1/publish");

// The content is fixed whatever the editor sent, so tests tell posts apart by id alone: id 99 is
// expected to open "/posts/99".
Json publishedPostJson(qint64 id)
{
    return Json { { "id", id }, { "content", "海边" }, { "comment_presentation", "v2" } };
}

// HTTP status and envelope code are separate arguments because they can disagree: a 200 carrying
// code 42201 still counts as a refusal. Leaving out data puts a JSON null in the envelope.
FakeResponse publishRefusal(int status, qint64 code, const char *message, Json data = nullptr)
{
    return FakeResponse::json(status, Json { { "code", code }, { "message", message }, { "data", std::move(data) } });
}

// An editor with one uploaded image, its preview "pub-1" and text, ready to publish.
std::unique_ptr<PublishPostPageState> publishReadyEditor(PublishFlowFixture &f, const QString &location = QStringLiteral("/publish"))
{
    // Picking the image below is what leads to the prepare request, so its answer has to be in
    // place first.
    f.net.server.on(QStringLiteral("POST"), kPublishPreparePath,
        FakeResponse::envelope(publishPreparedJson(QStringLiteral("pub-1"), 1)));
    auto page = f.open(location);
    // The surrounding spaces are deliberate input: the state keeps them, while the request body
    // carries the trimmed "海边".
    page->setContent(QStringLiteral("  海边 "));
    page->applyTopics({ ContentTopic { 5, QStringLiteral("旅行") } });
    // The false here reappears in the request body as "show_location":false, next to the location
    // text.
    page->applyLocation({ QStringLiteral("厦门"), false });
    f.pick(*page, { publishPickedBytes(QStringLiteral("1.jpg")) });
    // Waits for both a preview and the end of preparation, so that a test pressing publish right
    // afterwards starts from a settled editor.
    runUntil([&] { return page->state().prepared.has_value() && !page->state().preparing; });
    return page;
}

// Callers assert on requests and state straight after this returns, so the publish task has to be
// run to its end here rather than merely started.
void publishAndWait(PublishPostPageState &page)
{
    runTask(page.publisher().publish());
}

TEST(PublishPostPublisherTest, ATextPostKeepsItsKeyOnlyWhileAnUncertainFailureIsRetriedUnchanged)
{
    PublishFlowFixture f;
    int answers = 0;
    // The counter picks the answer by request order: two uncertain 503s, one definite 422, then
    // success. A press that sends nothing does not advance it.
    f.net.server.on(QStringLiteral("POST"), kPublishCreatePath, [&answers](const RecordedRequest &) {
        switch (++answers) {
        case 1:
            return publishRefusal(503, 50301, "服务繁忙");
        case 2:
            return publishRefusal(503, 50301, "服务繁忙");
        case 3:
            return publishRefusal(422, 42210, "内容不合规");
        default:
            return FakeResponse::envelope(publishedPostJson(99));
        }
    });
    auto page = f.open();
    QSignalSpy toasts(page.get(), &PublishPostPageState::toastRequested);
    QSignalSpy replaced(page.get(), &PublishPostPageState::replaceRequested);

    // Contains only whitespace, including the full-width space U+3000, which must count as empty
    // too. Pressing publish anyway yields a hint and no request.
    page->setContent(QStringLiteral(" \u3000 "));
    EXPECT_FALSE(page->publisher().actionEnabled());
    publishAndWait(*page);
    ASSERT_EQ(toasts.size(), 1);
    // takeFirst also removes the toast from the spy, so the count of 3 checked later covers just
    // the three failed requests.
    EXPECT_EQ(toasts.takeFirst()[0].toString(), QStringLiteral("写点内容再发布吧"));
    EXPECT_TRUE(f.requestsTo(kPublishCreatePath).isEmpty());

    page->setContent(QStringLiteral("今天的海"));
    EXPECT_TRUE(page->publisher().actionEnabled());
    publishAndWait(*page);
    publishAndWait(*page);
    // Two edits happen between presses two and three. The first only adds a trailing space, the
    // second really changes the text, and the third request must carry the final text under a new
    // key.
    page->setContent(QStringLiteral("今天的海 "));
    page->setContent(QStringLiteral("今天的海！"));
    publishAndWait(*page);
    publishAndWait(*page);
    const QList<RecordedRequest> sent = f.requestsTo(kPublishCreatePath);
    ASSERT_EQ(sent.size(), 4);
    const QByteArray first = sent[0].header("Idempotency-Key");
    EXPECT_FALSE(first.isEmpty());
    // The same post after a 503 is the same request; an edit makes a new key, and so does a definite refusal.
    EXPECT_EQ(sent[1].header("Idempotency-Key"), first);
    EXPECT_NE(sent[2].header("Idempotency-Key"), first);
    EXPECT_NE(sent[3].header("Idempotency-Key"), sent[2].header("Idempotency-Key"));
    EXPECT_EQ(sent[2].json.value()["content"], "今天的海！");
    EXPECT_EQ(toasts.size(), 3);
    EXPECT_EQ(toasts[2][0].toString(), QStringLiteral("内容不合规"));

    // Four presses reached the server, but only the successful one may navigate, replacing the
    // editor with the new post and leaving the page free to pop.
    ASSERT_EQ(replaced.size(), 1);
    EXPECT_EQ(replaced[0][0].toString(), QStringLiteral("/posts/99"));
    EXPECT_TRUE(page->state().left);
    EXPECT_TRUE(page->state().allowPop);
    EXPECT_FALSE(page->state().publishing);
}

// Follows one image post through both presses. The first gets no answer, which leaves "pub-1"
// pending and the editor locked; the second confirms the outcome and finishes the publish.
TEST(PublishPostPublisherTest, ATimedOutPublishStaysPendingUntilItsOutcomeIsConfirmed)
{
    PublishFlowFixture f;
    int publishes = 0;
    f.net.server.on(QStringLiteral("POST"), kPublishPublishPath, [&publishes](const RecordedRequest &) {
        // The first request is never answered, so the publisher cannot know whether the server
        // acted on it. The second request succeeds with post 77.
        return ++publishes == 1 ? FakeResponse::never() : FakeResponse::envelope(publishedPostJson(77));
    });
    f.net.server.on(QStringLiteral("GET"), kPublishPublicationPath,
        FakeResponse::envelope(publishPreparedJson(QStringLiteral("pub-1"), 1)));
    auto page = publishReadyEditor(f);
    QSignalSpy replaced(page.get(), &PublishPostPageState::replaceRequested);
    QSignalSpy dialogs(page.get(), &PublishPostPageState::exitDialogRequested);
    ASSERT_TRUE(page->publisher().actionEnabled());
    EXPECT_EQ(page->publisher().actionText(), QStringLiteral("发布"));

    publishAndWait(*page);
    ASSERT_EQ(page->state().pendingPublicationId, QStringLiteral("pub-1"));
    EXPECT_EQ(page->publisher().actionText(), QStringLiteral("确认发布结果"));
    EXPECT_TRUE(page->publisher().actionEnabled());
    EXPECT_TRUE(page->editorLocked());
    EXPECT_EQ(page->images().watermarkNotice(),
        QStringLiteral("上次发布结果待确认，请点击“确认发布结果”，避免重复发布。"));
    // While the outcome is pending, edits are dropped, so a resend cannot differ from the first
    // request. Leaving the page is refused as well, without even an exit dialog.
    page->setContent(QStringLiteral("改一下"));
    EXPECT_EQ(page->state().content, QStringLiteral("  海边 "));
    page->requestExit();
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_FALSE(page->state().left);
    EXPECT_FALSE(page->canPopDirectly());
    EXPECT_FALSE(page->images().canPick());

    QList<RecordedRequest> sent = f.requestsTo(kPublishPublishPath);
    ASSERT_EQ(sent.size(), 1);
    // The publication id itself serves as the idempotency key, which is why the resend below
    // carries the same key.
    EXPECT_EQ(sent[0].header("Idempotency-Key"), QByteArray("pub-1"));
    // Compared as raw bytes, so field order counts too. The resend is later checked against this
    // same body.
    EXPECT_EQ(sent[0].body,
        QByteArray(R"({"post_type":"personal","content":"海边","topic_ids":[5],"location_text":"厦门","show_location":false})"));

    // "确认发布结果": the state is read first; "ready" sends the very same request again.
    const qsizetype policyReads = f.requestsTo(kPublishPolicyPath).size();
    publishAndWait(*page);
    ASSERT_EQ(f.requestsTo(kPublishPublicationPath).size(), 1);
    EXPECT_EQ(f.requestsTo(kPublishPolicyPath).size(), policyReads);
    sent = f.requestsTo(kPublishPublishPath);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].body, sent[0].body);
    EXPECT_EQ(sent[1].header("Idempotency-Key"), QByteArray("pub-1"));
    ASSERT_EQ(replaced.size(), 1);
    EXPECT_EQ(replaced[0][0].toString(), QStringLiteral("/posts/77"));
    EXPECT_FALSE(page->state().pendingPublicationId);
}

// In each case a 502 leaves the publication pending and the second press reads its state. None of
// these states may cause a second publish request, so the count stays at 1 throughout.
TEST(PublishPostPublisherTest, ConfirmingReadsThePublicationBeforeSendingAnything)
{
    const struct {
        const char *name;
        Json publication;
        const char *opened; // none: still pending
    } cases[] = {
        { "published", Json { { "id", "pub-1" }, { "state", "published" }, { "image_urls", Json::array() }, { "post_id", "78" } },
            "/posts/78" },
        { "published without a post", Json { { "id", "pub-1" }, { "state", "published" }, { "image_urls", Json::array() } },
            nullptr },
        { "still rendering", publishPreparedJson(QStringLiteral("pub-1"), 1, "publishing"), nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case starts the request counts from zero. A failing ASSERT leaves
        // the whole test function, so later cases would not run.
        PublishFlowFixture f;
        f.net.server.on(QStringLiteral("POST"), kPublishPublishPath, publishRefusal(502, 50201, "网关错误"));
        f.net.server.on(QStringLiteral("GET"), kPublishPublicationPath, FakeResponse::envelope(c.publication));
        f.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/posts/78"), FakeResponse::envelope(publishedPostJson(78)));
        auto page = publishReadyEditor(f);
        QSignalSpy toasts(page.get(), &PublishPostPageState::toastRequested);
        QSignalSpy replaced(page.get(), &PublishPostPageState::replaceRequested);
        publishAndWait(*page);
        ASSERT_TRUE(page->state().pendingPublicationId);
        publishAndWait(*page);
        EXPECT_EQ(f.requestsTo(kPublishPublishPath).size(), 1);
        if (c.opened) {
            ASSERT_EQ(replaced.size(), 1);
            EXPECT_EQ(replaced[0][0].toString(), QString::fromUtf8(c.opened));
        } else {
            EXPECT_TRUE(replaced.isEmpty());
            EXPECT_EQ(page->state().pendingPublicationId, QStringLiteral("pub-1"));
            // Looks at the last toast because the spy also covers the first press, whose failure
            // may have left its own.
            EXPECT_EQ(toasts.last()[0].toString(), QStringLiteral("发布结果仍待确认，请稍后重试"));
        }
    }
}

// The HTTP status alone does not decide the result: 409 stays pending with codes 40902 and 40903
// but is final with 40905. Timeouts and server errors stay pending, since the post may exist;
// refusals release the editor.
TEST(PublishPostPublisherTest, PublishFailuresMapToTheirMessagesAndPendingState)
{
    const struct {
        const char *name;
        FakeResponse answer;
        bool pending;
        const char *toast; // none: the server's message
        const char *opened;
    } cases[] = {
        { "publication busy", publishRefusal(409, 40902, "发布处理中"), true, "发布处理中", nullptr },
        { "publication settling", publishRefusal(409, 40903, "发布处理中"), true, "发布处理中", nullptr },
        { "request time-out", publishRefusal(408, 40800, "请求超时"), true, nullptr, nullptr },
        { "server error", publishRefusal(500, 50000, "内部错误"), true, nullptr, nullptr },
        { "refused", publishRefusal(422, 42201, "内容不合规"), false, "内容不合规", nullptr },
        { "refused in the envelope", publishRefusal(200, 42201, "内容不合规"), false, "内容不合规", nullptr },
        { "activity entered", publishRefusal(409, 40905, "已参与", Json { { "current_entry_post_id", "501" } }), false,
            "你已参与该活动，正在打开已有动态", "/posts/501" },
        { "activity entered without a post", publishRefusal(409, 40905, "已参与", Json::object()), false, "已参与", nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PublishFlowFixture f;
        f.net.server.on(QStringLiteral("POST"), kPublishPublishPath, c.answer);
        auto page = publishReadyEditor(f);
        QSignalSpy toasts(page.get(), &PublishPostPageState::toastRequested);
        QSignalSpy replaced(page.get(), &PublishPostPageState::replaceRequested);
        publishAndWait(*page);
        EXPECT_EQ(page->state().pendingPublicationId.has_value(), c.pending);
        EXPECT_FALSE(page->state().publishing);
        ASSERT_FALSE(toasts.isEmpty());
        // Where toast is null, the case only requires that some toast appeared; its text is not
        // compared.
        if (c.toast)
            EXPECT_EQ(toasts.first()[0].toString(), QString::fromUtf8(c.toast));
        if (c.opened) {
            ASSERT_EQ(replaced.size(), 1);
            EXPECT_EQ(replaced[0][0].toString(), QString::fromUtf8(c.opened));
        } else {
            EXPECT_TRUE(replaced.isEmpty());
        }
        if (!c.pending && !c.opened) {
            // Starting over: the next press checks the policy and publishes the preview afresh.
            EXPECT_EQ(page->publisher().actionText(), QStringLiteral("发布"));
            EXPECT_FALSE(page->editorLocked());
        }
    }
}

// The policy token changes between preview and press. That press must publish nothing and prepare
// once more with the new token; the user then has to press again.
TEST(PublishPostPublisherTest, AChangedPolicyRebuildsThePreviewInsteadOfPublishing)
{
    PublishFlowFixture f;
    auto page = publishReadyEditor(f, QStringLiteral("/publish?community_id=6"));
    QSignalSpy toasts(page.get(), &PublishPostPageState::toastRequested);
    // Swapped in only once the editor is ready, so the existing preview was prepared before
    // "tok-2" was served and the press is what discovers the change.
    f.net.server.on(QStringLiteral("GET"), kPublishPolicyPath, FakeResponse::envelope(publishPolicyJson("tok-2")));
    // The baseline leaves out preparations made while the editor was set up, so exactly one more
    // request is the rebuild.
    const qsizetype prepares = f.requestsTo(kPublishPreparePath).size();
    publishAndWait(*page);
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_EQ(toasts[0][0].toString(), QStringLiteral("水印设置或可用状态已更新，请确认图片预览后发布"));
    EXPECT_TRUE(f.requestsTo(kPublishPublishPath).isEmpty());
    runUntil([&] { return page->state().prepared.has_value() && !page->state().preparing; });
    const QList<RecordedRequest> sent = f.requestsTo(kPublishPreparePath);
    ASSERT_EQ(sent.size(), prepares + 1);
    EXPECT_EQ(sent.last().json.value()["policy_token"], "tok-2");

    // With the new preview the post goes out as a community post, the community riding on the preparation.
    f.net.server.on(QStringLiteral("POST"), kPublishPublishPath, FakeResponse::envelope(publishedPostJson(80)));
    publishAndWait(*page);
    const RecordedRequest published = f.requestsTo(kPublishPublishPath).value(0);
    EXPECT_EQ(published.json.value()["post_type"], "community");
    EXPECT_FALSE(published.json.value().contains("community_id"));
}

// The activity id comes from the route, travels as the number 5 in the create request and returns
// as the string "5" in the change sent over the bus.
TEST(PublishPostPublisherTest, AnEntryPublishedForAnActivityTellsTheActivityOnce)
{
    PublishFlowFixture f;
    f.net.server.on(QStringLiteral("POST"), kPublishCreatePath, FakeResponse::envelope(publishedPostJson(41)));
    // Declared before the subscription, so it is destroyed after it; the callback writes to this
    // list by reference.
    QList<EntityChange> changes;
    QObject listener;
    const BroadcastConnection subscription = f.container->read(entityChangeBusProvider)
                                                 ->subscribe(&listener, [&changes](const EntityChange &change) {
                                                     // Other kinds of change may share the bus, so only
                                                     // activity entries are kept and the count of one
                                                     // below is about them alone.
                                                     if (change.kind == ActivityEntryChange::kActivity)
                                                         changes.append(change);
                                                 });
    auto page = f.open(QStringLiteral("/publish?activity_id=5"));
    page->setContent(QStringLiteral("我的参赛作品"));
    publishAndWait(*page);

    ASSERT_EQ(f.requestsTo(kPublishCreatePath).size(), 1);
    EXPECT_EQ(f.requestsTo(kPublishCreatePath)[0].json.value()["activity_id"], 5);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].id, QStringLiteral("5"));
    EXPECT_EQ(changes[0].what, ActivityEntryChange::kEntryPublished);
}

} // namespace
