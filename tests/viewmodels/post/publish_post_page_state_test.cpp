/*
 * Tests the editor page itself: what it takes from the route, what counts as an edit, how drafts
 * are restored, saved and discarded, and what a change of account does. The fixture joins the page
 * to a loopback server and to a draft store over real files, whose writes and removals can be made
 * to fail. A page is opened first and started separately; start() restores the draft, and for a
 * signed-in user the editor stays locked until then. Signals for toasts, dialogs and leaving are
 * caught with spies, and the draft folder shows what really reached the disk. The topic picker is
 * tested on its own against the same server.
 */
#include "viewmodels/post/publish_post_page_state.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/feed/feed_repository_providers.h"
#include "constants/routes/route_state.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "stores/post/file_post_draft_backend.h"
#include "stores/post/post_draft.h"
#include "stores/post/post_draft_providers.h"
#include "stores/post/post_draft_store.h"
#include "support/run_task.h"
#include "viewmodels/post/publish_post_publisher.h"
#include "viewmodels/post/publish_topic_picker_state.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <stdexcept>

using namespace testsupport;

namespace {

// Wraps the file backend and fails the writes or removals a test asks to fail.
class FlakyPublishDraftBackend final : public PostDraftBackend {
public:
    // The file backend asks a function for its folder. The lambda holds its own copy of the path,
    // so it does not depend on the caller's string.
    explicit FlakyPublishDraftBackend(QString folder)
        : m_files([folder] { return folder; })
    {
    }
    // The flags are read when an operation runs, so a test can switch a failure on and off between
    // two steps of the same page.
    bool failWrites = false;
    bool failRemoves = false;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        auto reading = m_files.read(std::move(key));
        co_return co_await std::move(reading);
    }
    QCoro::Task<void> write(QString key, QString text) override
    {
        // The throw happens inside the coroutine, so the caller meets it at its co_await, as it
        // would a real disk error. The file is not touched.
        if (failWrites)
            throw std::runtime_error("disk full");
        auto writing = m_files.write(std::move(key), std::move(text));
        co_await std::move(writing);
    }
    QCoro::Task<void> remove(QString key) override
    {
        // Thrown before the file backend is called, so after a failed removal the draft is still
        // on disk.
        if (failRemoves)
            throw std::runtime_error("read-only");
        auto removing = m_files.remove(std::move(key));
        co_await std::move(removing);
    }
    QCoro::Task<QStringList> keys() override
    {
        auto listing = m_files.keys();
        co_return co_await std::move(listing);
    }

private:
    FilePostDraftBackend m_files;
};

// A signed-in session, the loopback server behind the feed repository and drafts in a temporary folder.
struct PublishEditorFixture {
    NetworkClientFixture net;
    QTemporaryDir drafts;
    // The store uses this same object, so a flag set through the fixture affects the page's next
    // draft operation.
    std::shared_ptr<FlakyPublishDraftBackend> backend;
    std::shared_ptr<PostDraftStore> store;
    std::unique_ptr<ProviderContainer> container;

    PublishEditorFixture()
    {
        backend = std::make_shared<FlakyPublishDraftBackend>(drafts.path());
        store = std::make_shared<PostDraftStore>(backend);
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(net.client()), postDraftStoreProvider.overrideWithValue(store) });
        signIn(QStringLiteral("1001"));
    }

    void signIn(const QString &userId)
    {
        // The token is built from the user id, "a1001" or "a2002", so two accounts never share
        // one.
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a") + userId, QStringLiteral("entry_home"), QStringLiteral("r"),
                { .persist = false, .startsNewAuthentication = true, .userId = userId });
        // Open pages hear of the new session before this returns, which the test of the account
        // change relies on.
        drainEvents();
    }

    std::unique_ptr<PublishPostPageState> open(const QString &location = QStringLiteral("/publish"))
    {
        // The page is not started here, because several tests look at its state before the restore
        // or prepare the draft folder first.
        return std::make_unique<PublishPostPageState>(
            *container, PublishPostRoute::fromRoute(RouteState::fromLocation(location)));
    }

    [[nodiscard]] int draftFiles() const
    {
        // The files are counted in the folder itself, so the result does not depend on the store
        // under test.
        return int(QDir(drafts.path()).entryList({ QStringLiteral("*.json") }, QDir::Files).size());
    }
};

// The values differ from what a new editor holds: spaces around the text, a hidden location, and
// one image with an asset id next to one without. A field lost on the way through the store and
// the page then shows up in a comparison.
PostDraft savedDraft()
{
    PostDraft draft;
    draft.content = QStringLiteral("  周末的海边 ");
    draft.images = { PostDraftImage { QByteArray("png1"), QStringLiteral("a.png"), QStringLiteral("image/png"),
                         QStringLiteral("asset-9") },
        PostDraftImage { QByteArray("jpg2"), QStringLiteral("b.jpg"), QStringLiteral("image/jpeg"), std::nullopt } };
    draft.topics = { PostDraftTopic { 5, QStringLiteral("活动") }, PostDraftTopic { 8, QStringLiteral("旅行") } };
    draft.communityId = 42;
    draft.communityName = QStringLiteral("海边摄影");
    draft.locationText = QStringLiteral("厦门");
    draft.showLocation = false;
    return draft;
}

TEST(PublishPostPageStateTest, RouteParametersAreReadStrictly)
{
    // The values are taken strictly: "Creator" with a capital is not creator, and "12x" is not
    // read as 12. The encoded activity name is trimmed to 活动, and a name that is blank or missing
    // gives no topic at all.
    const struct {
        const char *location;
        const char *title;
        std::optional<qint64> communityId;
        QList<ContentTopic> topics;
    } cases[] = {
        { "/publish?post_type=creator", "发布作品", std::nullopt, {} },
        { "/publish?post_type=Creator", "发布动态", std::nullopt, {} },
        { "/publish?community_id=12x", "发布动态", std::nullopt, {} },
        { "/publish?community_id=12", "发布动态", 12, {} },
        { "/publish?activity_id=3&activity_topic_id=5&activity_topic_name=%20%E6%B4%BB%E5%8A%A8%20", "发布动态",
            std::nullopt, { ContentTopic { 5, QStringLiteral("活动") } } },
        { "/publish?activity_id=3&activity_topic_id=5&activity_topic_name=%20%20", "发布动态", std::nullopt, {} },
        { "/publish?activity_id=3&activity_topic_id=5", "发布动态", std::nullopt, {} },
    };
    PublishEditorFixture f;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        // start() is not called, so these checks show that the route's values are in place as soon
        // as the page is constructed.
        auto page = f.open(QString::fromUtf8(c.location));
        EXPECT_EQ(page->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(page->state().communityId, c.communityId);
        EXPECT_EQ(page->state().topics, c.topics);
        // What the route gave is no edit: leaving needs no dialog.
        EXPECT_FALSE(page->hasEdits());
    }
}

TEST(PublishPostPageStateTest, EditingLimitsAndWhatCountsAsAnEdit)
{
    PublishEditorFixture f;
    auto page = f.open(QStringLiteral("/publish?community_id=7&activity_id=3&activity_topic_id=5&activity_topic_name=A"));
    runTask(page->start());
    ASSERT_FALSE(page->state().restoring);

    // U+3000 is the wide space used in Chinese text. It counts as blank too, so this input is
    // neither text nor an edit.
    page->setContent(QStringLiteral("   \u3000"));
    EXPECT_FALSE(page->state().hasText);
    EXPECT_FALSE(page->hasEdits());

    QSignalSpy replaced(page.get(), &PublishPostPageState::contentReplaced);
    // 5003 characters are cut to the limit of 5000, and contentReplaced fires once so that the
    // view can take over the shortened text.
    page->setContent(QString(5003, QLatin1Char('x')));
    EXPECT_EQ(page->state().content.size(), 5000);
    ASSERT_EQ(replaced.size(), 1);
    EXPECT_TRUE(page->hasEdits());
    // Emptying the text again leaves the community as the only possible edit in the checks that
    // follow.
    page->setContent(QString());

    // The activity topic cannot be removed; re-choosing the route's community is no edit.
    page->removeTopic(5);
    EXPECT_EQ(page->state().topics.size(), 1);
    page->applyCommunity(7, QStringLiteral("城市"));
    EXPECT_FALSE(page->hasEdits());
    // Community 8 differs from the route's 7, so this choice is an edit, while choosing 7 above
    // was not.
    page->applyCommunity(8, QStringLiteral("海边"));
    EXPECT_TRUE(page->hasEdits());
    EXPECT_EQ(page->scope(), QStringLiteral("community"));

    // A location of nothing but spaces gives no value. In the next call the spaces around the name
    // are trimmed and the visibility flag is passed through.
    EXPECT_FALSE(PublishPostPageState::confirmLocation(QStringLiteral("  \u3000 "), true));
    const auto location = PublishPostPageState::confirmLocation(QStringLiteral(" 杭州·西湖 "), false);
    ASSERT_TRUE(location);
    page->applyLocation(*location);
    EXPECT_EQ(page->state().locationText, QStringLiteral("杭州·西湖"));
    EXPECT_FALSE(page->state().locationVisible);
    page->removeLocation();
    EXPECT_FALSE(page->state().locationText);
    // Removing the location also resets its visibility, so a place chosen later does not start out
    // hidden.
    EXPECT_TRUE(page->state().locationVisible);
}

TEST(PublishPostPageStateTest, TopicPickerLoadsOnceRetriesAndKeepsTheLimit)
{
    PublishEditorFixture f;
    const QString path = QStringLiteral("/api/v1/content_topics");
    // The status is 200 and the error sits in the code, so the picker has to treat the body as a
    // failure.
    f.net.server.on(QStringLiteral("GET"), path, FakeResponse::json(200, Json { { "code", 50001 }, { "message", "服务繁忙" }, { "data", nullptr } }));
    // Topic 5 is passed twice: as the current selection and as the locked topic that cannot be
    // switched off.
    PublishTopicPickerState picker(f.container->read(feedRepositoryProvider),
        { ContentTopic { 5, QStringLiteral("活动") } }, qint64(5));
    runTask(picker.load());
    // The second load sends nothing, even though the first one failed, so a single request is
    // expected. Asking again takes an explicit retry().
    runTask(picker.load());
    EXPECT_TRUE(picker.state().failed);
    ASSERT_EQ(f.net.server.requests().size(), 1);
    EXPECT_EQ(f.net.server.requests().front().method, QStringLiteral("GET"));
    EXPECT_EQ(f.net.server.requests().front().path, path);
    EXPECT_TRUE(f.net.server.requests().front().rawQuery.isEmpty());

    Json topics = Json::array();
    // The ids 5 to 8 make four topics, one more than may be selected, which is enough to run into
    // the limit.
    for (int id = 5; id <= 8; ++id)
        topics.push_back(Json { { "id", id }, { "name", "话题" + std::to_string(id) } });
    f.net.server.on(QStringLiteral("GET"), path, FakeResponse::envelope(topics));
    runTask(picker.retry());
    EXPECT_FALSE(picker.state().failed);
    EXPECT_FALSE(picker.state().retrying);
    ASSERT_EQ(picker.state().topics.size(), 4);
    EXPECT_EQ(f.net.server.requests().size(), 2);

    QSignalSpy toasts(&picker, &PublishTopicPickerState::toastRequested);
    picker.toggle(picker.state().topics[0]); // the locked topic stays
    // The locked topic 5 already counts, so adding 6 and 7 fills the selection to 3/3.
    picker.toggle(picker.state().topics[1]);
    picker.toggle(picker.state().topics[2]);
    EXPECT_EQ(picker.countText(), QStringLiteral("3/3"));
    // The fourth topic is refused with a toast. The selection stays as it was, which is why
    // removing topic 6 afterwards gives 2/3.
    picker.toggle(picker.state().topics[3]);
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.front().front().toString(), QStringLiteral("最多选择 3 个话题"));
    picker.toggle(picker.state().topics[1]);
    EXPECT_EQ(picker.countText(), QStringLiteral("2/3"));
}

TEST(PublishPostPageStateTest, ASavedDraftIsRestoredInTheSameContextOnly)
{
    PublishEditorFixture f;
    const QString context = QStringLiteral("/publish?activity_id=3&activity_topic_id=5&activity_topic_name=活动");
    {
        // This page is opened for its draftScope() alone and is gone before the next editor opens.
        // Saving under its scope puts the draft exactly where an editor with the same route looks
        // for it.
        auto writer = f.open(context);
        runTask(f.store->save(*writer->draftScope(), savedDraft()));
    }
    // The same user without the activity is another context, so the saved draft must not appear
    // here.
    auto other = f.open();
    runTask(other->start());
    EXPECT_FALSE(other->state().draftRestored);

    auto page = f.open(context);
    // The page is restoring from construction on, so nothing can be typed before start() and then
    // be overwritten by the draft.
    EXPECT_TRUE(page->state().restoring);
    EXPECT_TRUE(page->editorLocked());
    QSignalSpy toasts(page.get(), &PublishPostPageState::toastRequested);
    runTask(page->start());
    const PublishPostPageFields &s = page->state();
    EXPECT_FALSE(s.restoring);
    EXPECT_TRUE(s.draftRestored);
    EXPECT_EQ(s.content, QStringLiteral("  周末的海边 "));
    // Topic 5 comes from the route and from the draft, yet it is listed once.
    EXPECT_EQ(s.topics, (QList<ContentTopic> { { 5, QStringLiteral("活动") }, { 8, QStringLiteral("旅行") } }));
    // The route named no community, so 42 can come only from the draft.
    EXPECT_EQ(s.communityId, 42);
    EXPECT_EQ(s.locationText, QStringLiteral("厦门"));
    EXPECT_FALSE(s.locationVisible);
    ASSERT_EQ(s.images.size(), 2);
    EXPECT_EQ(s.images[0].status, PublishPickedImage::Status::Uploaded);
    EXPECT_EQ(s.images[0].localId, 1);
    // The image without an asset id is sent again once the restore ends; the other one is not.
    EXPECT_EQ(s.images[1].status, PublishPickedImage::Status::Uploading);
    EXPECT_FALSE(s.images[1].assetId);
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.front().front().toString(), QStringLiteral("已恢复本机草稿"));
    // The snapshot writes back what was restored, image order and asset ids included.
    EXPECT_EQ(page->snapshotDraft(), savedDraft());
}

TEST(PublishPostPageStateTest, LeavingSavesOrDiscardsTheDraft)
{
    PublishEditorFixture f;
    auto page = f.open();
    runTask(page->start());
    QSignalSpy dialogs(page.get(), &PublishPostPageState::exitDialogRequested);
    QSignalSpy left(page.get(), &PublishPostPageState::leaveRequested);
    QSignalSpy toasts(page.get(), &PublishPostPageState::toastRequested);

    page->requestExit(); // nothing typed: leaves at once
    EXPECT_EQ(left.size(), 1);

    // Spies stay tied to the object they were created on, so the new page needs a set of its own.
    page = f.open();
    QSignalSpy dialogs2(page.get(), &PublishPostPageState::exitDialogRequested);
    QSignalSpy left2(page.get(), &PublishPostPageState::leaveRequested);
    QSignalSpy toasts2(page.get(), &PublishPostPageState::toastRequested);
    runTask(page->start());
    page->setContent(QStringLiteral("第一段"));
    page->requestExit();
    ASSERT_EQ(dialogs2.size(), 1);
    EXPECT_EQ(dialogs2.front().front().toString(), QStringLiteral("草稿仅保存在本机，发布成功后清除。"));
    page->requestExit(); // the dialog is already open
    EXPECT_EQ(dialogs2.size(), 1);

    // After a failed save the page must stay open with its text, and draftBusy must be released so
    // that the user can try again.
    f.backend->failWrites = true;
    runTask(page->answerExit(PublishPostPageState::ExitAnswer::Save));
    ASSERT_EQ(toasts2.size(), 1);
    EXPECT_EQ(toasts2.front().front().toString(), QStringLiteral("草稿保存失败，请检查本机存储后重试，内容仍保留"));
    EXPECT_EQ(left2.size(), 0);
    EXPECT_FALSE(page->state().draftBusy);
    EXPECT_EQ(page->state().content, QStringLiteral("第一段"));

    f.backend->failWrites = false;
    // Answering closed the dialog, even though the save failed, so leaving has to be requested
    // again.
    page->requestExit();
    runTask(page->answerExit(PublishPostPageState::ExitAnswer::Save));
    EXPECT_EQ(left2.size(), 1);
    EXPECT_TRUE(page->state().allowPop);
    EXPECT_EQ(f.draftFiles(), 1);

    // Reopened: the draft comes back; discarding it removes the file, and a failed discard stays.
    page = f.open();
    QSignalSpy left3(page.get(), &PublishPostPageState::leaveRequested);
    QSignalSpy toasts3(page.get(), &PublishPostPageState::toastRequested);
    runTask(page->start());
    EXPECT_EQ(page->state().content, QStringLiteral("第一段"));
    // Set just before the exit: reading the draft works, and only its removal fails.
    f.backend->failRemoves = true;
    page->requestExit();
    runTask(page->answerExit(PublishPostPageState::ExitAnswer::Discard));
    // The first toast of this page told of the restored draft, so the last one is checked.
    EXPECT_EQ(toasts3.back().front().toString(), QStringLiteral("草稿删除失败，尚未退出，请重试"));
    EXPECT_EQ(left3.size(), 0);
    f.backend->failRemoves = false;
    page->requestExit();
    // No answer means that the dialog was closed without a choice: it is marked closed, the page
    // stays, and the draft is not touched.
    runTask(page->answerExit(std::nullopt)); // "继续编辑"
    EXPECT_EQ(left3.size(), 0);
    EXPECT_FALSE(page->state().exitDialogOpen);
    page->requestExit();
    runTask(page->answerExit(PublishPostPageState::ExitAnswer::Discard));
    EXPECT_EQ(left3.size(), 1);
    EXPECT_EQ(f.draftFiles(), 0);
}

TEST(PublishPostPageStateTest, AnUnreadableDraftIsKeptUntilTheUserDeletesIt)
{
    PublishEditorFixture f;
    auto page = f.open();
    // The file backend stores a draft as its storage key plus ".json", so this broken file is the
    // one that start() will try to read.
    const QString file = QDir(f.drafts.path()).filePath(page->draftScope()->storageKey() + QStringLiteral(".json"));
    QFile broken(file);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{not json");
    broken.close();

    runTask(page->start());
    // A draft that cannot be parsed ends the restore with a flag of its own. The file is kept,
    // because removing it is left to the user.
    EXPECT_TRUE(page->state().draftReadFailed);
    EXPECT_FALSE(page->state().restoring);
    EXPECT_TRUE(QFile::exists(file));

    QSignalSpy toasts(page.get(), &PublishPostPageState::toastRequested);
    // While the removal fails the flag stays set, so the deletion can be offered again; it clears
    // once the file is really gone.
    f.backend->failRemoves = true;
    runTask(page->deleteUnreadableDraft());
    EXPECT_EQ(toasts.back().front().toString(), QStringLiteral("草稿删除失败，请重试"));
    EXPECT_TRUE(page->state().draftReadFailed);
    f.backend->failRemoves = false;
    runTask(page->deleteUnreadableDraft());
    EXPECT_FALSE(page->state().draftReadFailed);
    EXPECT_FALSE(page->state().draftBusy);
    EXPECT_FALSE(QFile::exists(file));
}

TEST(PublishPostPageStateTest, AChangeOfAccountClosesTheEditorWithoutSaving)
{
    PublishEditorFixture f;
    auto page = f.open();
    runTask(page->start());
    page->setContent(QStringLiteral("写了一半"));
    QSignalSpy left(page.get(), &PublishPostPageState::leaveRequested);
    // The exit dialog is left open on purpose, so that the account changes between the question
    // and its answer.
    page->requestExit();
    ASSERT_TRUE(page->state().exitDialogOpen);

    f.signIn(QStringLiteral("2002"));
    EXPECT_TRUE(page->state().sessionChanged);
    EXPECT_FALSE(page->sameSession());
    // The text can no longer be edited, but back must keep working, or the user would be stuck on
    // a locked page.
    EXPECT_TRUE(page->editorLocked());
    EXPECT_TRUE(page->backEnabled());
    // The answer arrives after the change of account and is dropped: no draft is written and the
    // page does not leave by itself.
    runTask(page->answerExit(PublishPostPageState::ExitAnswer::Save));
    EXPECT_EQ(f.draftFiles(), 0);
    EXPECT_EQ(left.size(), 0);
    page->setContent(QStringLiteral("不再接受"));
    EXPECT_EQ(page->state().content, QStringLiteral("写了一半"));

    page->requestExit(); // back after the change leaves at once
    EXPECT_EQ(left.size(), 1);
}

TEST(PublishPostPageStateTest, WithoutAUserNoDraftIsReadOrSaved)
{
    PublishEditorFixture f;
    // The session is cleared before the page is opened, so the page has no user from the start.
    f.container->read(sessionStoreProvider.notifier())->clear();
    drainEvents();
    auto page = f.open();
    // A draft belongs to a user. Without one there is no scope, hence nothing to restore, and the
    // page is not locked as restoring.
    EXPECT_FALSE(page->draftScope());
    EXPECT_FALSE(page->state().restoring);
    runTask(page->start());
    page->setContent(QStringLiteral("内容"));
    QSignalSpy toasts(page.get(), &PublishPostPageState::toastRequested);
    page->requestExit();
    runTask(page->answerExit(PublishPostPageState::ExitAnswer::Save));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.front().front().toString(), QStringLiteral("账号信息尚未恢复，暂时无法保存草稿"));
    // The save was impossible, so the page stays open and the text is not lost.
    EXPECT_FALSE(page->state().left);
}

TEST(PublishPostPageStateTest, TheRouteCommunityNameIsReadOnceAndAFailedReadKeepsThePlaceholder)
{
    PublishEditorFixture f;
    // Only community 12 has an answer on the server, so the read for 13 further down fails.
    f.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/communities/12"),
        FakeResponse::envelope(Json { { "id", 12 }, { "name", "海边摄影" }, { "member_count", 3 } }));
    auto named = f.open(QStringLiteral("/publish?community_id=12"));
    // The route gives an id without a name, so a placeholder stands in until start() has read the
    // community.
    EXPECT_EQ(named->communityValue(), QStringLiteral("已选择社区"));
    runTask(named->start());
    EXPECT_EQ(named->communityValue(), QStringLiteral("海边摄影"));

    auto unknown = f.open(QStringLiteral("/publish?community_id=13"));
    runTask(unknown->start());
    EXPECT_EQ(unknown->communityValue(), QStringLiteral("已选择社区"));
}

TEST(PublishPostPageStateTest, APostWhoseDraftCannotBeClearedIsOpenedAfterAWarning)
{
    PublishEditorFixture f;
    f.net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/posts"),
        FakeResponse::envelope(Json { { "id", 31 }, { "comment_presentation", "v2" } }));
    auto page = f.open();
    runTask(page->start());
    page->setContent(QStringLiteral("草稿里的话"));
    // The failures are switched on after start(), so the restore is not affected, and neither a
    // write nor a removal of the draft can succeed during the publish.
    f.backend->failWrites = true;
    f.backend->failRemoves = true;
    QSignalSpy toasts(page.get(), &PublishPostPageState::toastRequested);
    QSignalSpy replaced(page.get(), &PublishPostPageState::replaceRequested);
    runTask(page->publisher().publish());
    // The post exists on the server by now, so the draft failure is reported as a warning not to
    // publish again, and the page still moves on to the new post.
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0][0].toString(), QStringLiteral("发布成功，但本机旧草稿未能清除，请勿重复发布"));
    ASSERT_EQ(replaced.size(), 1);
    EXPECT_EQ(replaced[0][0].toString(), QStringLiteral("/posts/31"));
}

} // namespace
