/*
 * Drives the creator's list of managed comments or posts, the tab around it and the community
 * picker against a fake HTTP server, and checks both the state they show and the requests they
 * send. Each test registers handlers on the server, builds its view model on the fixture's
 * provider container and runs the event loop until a task or a condition is done. Handlers are
 * replaced between steps, so one holder meets a success, a failure and a retry in turn. Tests that
 * look at a state in between start a task, check, and then run it to its end. Effects on other
 * screens are seen through the container's change bus.
 */
#include "viewmodels/creator/creator_comments_view_model.h"
#include "viewmodels/creator/creator_comments_tab_view_model.h"
#include "viewmodels/creator/creator_community_picker_view_model.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "stores/community/community_content_change.h"
#include "stores/paging/paged_store.h"
#include "stores/post/post_comments_change.h"
#include "support/cursor_page.h"
#include "support/run_task.h"
#include "viewmodels/post/post_detail_providers.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kCommentList = QStringLiteral("/api/v2/me/community-comment-management");
const QString kPostList = QStringLiteral("/api/v2/me/community-post-management");
const QString kCommentHolds = QStringLiteral("/api/v2/communities/201/content-holds");

// The post and community ids are fixed because other parts of the tests depend on them: 201 is the
// community in the hold address, and 31 is the post whose detail and comments are served when a
// comment is hidden.
Json managedRow(qint64 id, qint64 communityId = 201)
{
    return Json { { "id", id }, { "post_id", 31 }, { "community_id", communityId }, { "user_id", 10002 },
        { "content", "评论" } };
}

// Without a next cursor the page is the last one. Page { 1, 2 } with "c2" leaves the list with
// more to load, while { 3 } alone ends it.
Json managedPage(std::initializer_list<qint64> ids, const char *next = nullptr)
{
    Json items = Json::array();
    for (qint64 id : ids)
        items.push_back(managedRow(id));
    return testsupport::cursorPage(std::move(items), next, std::nullopt, testsupport::LastPage::NoCursor);
}

// The body's code is worked out from the HTTP status, so 403 gives 40303 and 422 gives 42203. The
// message is what the tests expect to see shown.
FakeResponse managedFailure(int status, const char *message)
{
    return FakeResponse::json(status, Json { { "code", status * 100 + 3 }, { "message", message }, { "data", nullptr } });
}

class CreatorCommentsViewModelTest : public ::testing::Test {
protected:
    // One handler serves both pages: a request without a cursor gets rows 1 and 2 with cursor
    // "c2", and one with any cursor gets row 3. A test that needs another answer registers its own
    // handler for the same address, which takes the place of this one.
    void SetUp() override
    {
        f.server.on(QStringLiteral("GET"), kCommentList, [](const RecordedRequest &request) {
            return FakeResponse::envelope(request.queryValue(QStringLiteral("cursor"))
                    ? managedPage({ 3 })
                    : managedPage({ 1, 2 }, "c2"));
        });
    }

    // Returns only when loading has stopped and a first page is in the store. Waiting for loading
    // alone could pass before a load has begun, and a first page that fails would not satisfy the
    // second condition, so the list address must answer well before this is called.
    std::shared_ptr<CreatorCommentsViewModel> loaded(CreatorCommentsViewModel::Kind kind = CreatorCommentsViewModel::Kind::Comment)
    {
        auto holder = std::make_shared<CreatorCommentsViewModel>(container, kind, std::nullopt);
        runUntil([&] { return !holder->loading() && holder->store()->firstPageLoaded(); });
        return holder;
    }

    QList<qint64> shownIds(const CreatorCommentsViewModel &holder) const
    {
        QList<qint64> ids;
        for (const ManagedComment &item : holder.items())
            ids.append(item.id);
        return ids;
    }

    // Keys come in the order the requests were sent, so an index is the number of the attempt. An
    // attempt refused before it is sent leaves no entry.
    QList<QByteArray> holdKeys() const
    {
        QList<QByteArray> keys;
        for (const RecordedRequest &request : f.server.requests()) {
            if (request.path == kCommentHolds)
                keys.append(request.header("Idempotency-Key"));
        }
        return keys;
    }

    // The order of these two members matters: the container takes f.client() while it is being
    // built, so the fixture must exist first. Members are destroyed in reverse order, which lets
    // the container go before the client it uses.
    NetworkClientFixture f;
    ProviderContainer container { { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                                        QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"),
                                        QStringLiteral("10004") }),
        networkClientProvider.overrideWithValue(f.client()) } };
};

// Paging goes on from the last cursor; a failed next page keeps what is shown and its cursor, a 403 on it
// empties the list and ends it; a filter change starts from the first page with the list emptied at once.
TEST_F(CreatorCommentsViewModelTest, PagesKeepsRowsOnAFailedNextPageAndStartsOverOnAFilter)
{
    auto holder = loaded();
    EXPECT_EQ(shownIds(*holder), (QList<qint64> { 1, 2 }));
    EXPECT_TRUE(holder->hasMore());
    // The whole query is compared, so this also proves that a first load sends neither a cursor
    // nor a community id.
    EXPECT_EQ(f.server.requests().last().rawQuery, QStringLiteral("status=all"));

    // The failure comes with HTTP status 200 and is told by the code in the body, so the view
    // model has to report an error that the transport does not see.
    f.server.on(QStringLiteral("GET"), kCommentList,
        FakeResponse::json(200, Json { { "code", 50001 }, { "message", "服务繁忙" }, { "data", nullptr } }));
    runTask(holder->load({ .more = true }));
    EXPECT_EQ(shownIds(*holder), (QList<qint64> { 1, 2 }));
    EXPECT_EQ(holder->state().error, QStringLiteral("服务繁忙"));
    // Rows 1 and 2 and the cursor "c2" outlive the failure, which is what makes the next call a
    // retry of the same page.
    EXPECT_TRUE(holder->hasMore());

    f.server.on(QStringLiteral("GET"), kCommentList, managedFailure(403, "你已不是该创作者的管理员"));
    runTask(holder->load({ .more = true }));
    // The retry went on from the cursor of the failed page.
    EXPECT_EQ(f.server.requests().last().queryValue(QStringLiteral("cursor")), QStringLiteral("c2"));
    // A 403 is handled unlike the failure before it: the rows the account may no longer manage are
    // taken away, and the error is left to explain the empty list.
    EXPECT_TRUE(holder->items().isEmpty());
    EXPECT_FALSE(holder->hasMore());
    ASSERT_TRUE(holder->state().error);
    // Nothing more is asked once the list ended.
    const qsizetype asked = f.server.requests().size();
    runTask(holder->load({ .more = true }));
    EXPECT_EQ(f.server.requests().size(), asked);

    // The delay keeps the answer away while the checks after the call run, so they see the list
    // between the filter change and its first page.
    f.server.on(QStringLiteral("GET"), kCommentList, FakeResponse::envelope(managedPage({ 7 })).withDelay(200));
    const quint64 serial = holder->state().listSerial;
    // The task is started here and awaited later. Its part up to the first wait runs at once, so
    // the new serial, the emptied list and the cleared error must all be in place when the call
    // returns.
    auto switching = holder->load({ .processed = true, .community = ManagedCommunity { 201, QStringLiteral("山野摄影社") },
        .changeFilter = true });
    EXPECT_NE(holder->state().listSerial, serial);
    EXPECT_TRUE(holder->items().isEmpty());
    EXPECT_FALSE(holder->state().error);
    runTask(std::move(switching));
    // The earlier 403 had ended the list, and this row shows that a filter change opens it again.
    EXPECT_EQ(shownIds(*holder), (QList<qint64> { 7 }));
    const RecordedRequest sent = f.server.requests().last();
    EXPECT_EQ(sent.queryValue(QStringLiteral("status")), QStringLiteral("processed"));
    EXPECT_EQ(sent.queryValue(QStringLiteral("community_id")), QStringLiteral("201"));
    // A load without changeFilter keeps the community.
    runTask(holder->load({ .processed = false }));
    EXPECT_EQ(f.server.requests().last().queryValue(QStringLiteral("community_id")), QStringLiteral("201"));
    // The flag processed = false is sent as "all", not as a status for unprocessed rows.
    EXPECT_EQ(f.server.requests().last().queryValue(QStringLiteral("status")), QStringLiteral("all"));
}

// A removal retried after a time-out sends the same key, a new removal of the same intent after a success gets a
// new one, and a note that reads "null" is another intent than no note at all. The list loads again after every
// attempt, and a second removal while one runs is refused.
TEST_F(CreatorCommentsViewModelTest, KeepsTheKeyOfAnUnconfirmedIntentUntilItSucceeds)
{
    auto holder = loaded();
    const ManagedComment item = holder->items().first();
    // The server never answers, so the first removal can end only by timing out. The client then
    // cannot know whether the hold was made, which is why the intent has to keep its key.
    f.server.on(QStringLiteral("POST"), kCommentHolds, FakeResponse::never());
    // Left running on purpose of the next check: the removing flag is set before the call returns,
    // and the second call must meet it.
    auto first = holder->remove(item, QStringLiteral("spam"), std::nullopt);
    EXPECT_TRUE(holder->state().removing);
    // The refusal is returned as text and sends nothing; the six keys counted at the end would be
    // seven if it did.
    EXPECT_EQ(runTask(holder->remove(item, QStringLiteral("spam"), std::nullopt)), QStringLiteral("正在处理，请稍候"));
    const std::optional<QString> timedOut = runTask(std::move(first));
    ASSERT_TRUE(timedOut);
    EXPECT_FALSE(holder->state().removing);

    f.server.on(QStringLiteral("POST"), kCommentHolds, FakeResponse::envelope(Json { { "id", 1 } }));
    // Counted before the retry, because only a rise from here shows that the attempt itself loaded
    // the list again.
    const qsizetype listsBefore = f.server.requestCount(QStringLiteral("GET"), kCommentList);
    EXPECT_EQ(runTask(holder->remove(item, QStringLiteral("spam"), std::nullopt)), std::nullopt);
    EXPECT_GT(f.server.requestCount(QStringLiteral("GET"), kCommentList), listsBefore);
    EXPECT_EQ(runTask(holder->remove(item, QStringLiteral("spam"), std::nullopt)), std::nullopt);
    f.server.on(QStringLiteral("POST"), kCommentHolds, managedFailure(422, "处理失败"));
    EXPECT_EQ(runTask(holder->remove(item, QStringLiteral("spam"), std::nullopt)), QStringLiteral("处理失败"));
    EXPECT_EQ(runTask(holder->remove(item, QStringLiteral("spam"), QStringLiteral("null"))), QStringLiteral("处理失败"));
    // The intent without a note comes back after another intent has failed in between. Its key
    // must still be known, so one remembered key for the latest intent would not be enough.
    EXPECT_EQ(runTask(holder->remove(item, QStringLiteral("spam"), std::nullopt)), QStringLiteral("处理失败"));

    const QList<QByteArray> keys = holdKeys();
    // In order: 0 timed out, 1 succeeded, 2 succeeded as a new removal, 3 was refused with 422, 4
    // was refused with the note "null", and 5 was refused again without a note.
    ASSERT_EQ(keys.size(), 6);
    EXPECT_EQ(keys.at(0), keys.at(1)); // the retry after the time-out
    EXPECT_NE(keys.at(2), keys.at(1)); // the same intent after a success
    EXPECT_NE(keys.at(3), keys.at(2));
    EXPECT_NE(keys.at(4), keys.at(3)); // the note "null" is not the absent note
    // A refusal by the server also leaves the intent open, so attempt 5 repeats the key of attempt
    // 3 even though attempt 4 used another one.
    EXPECT_EQ(keys.at(5), keys.at(3));

    // The intent is a JSON array, where a missing note is the bare null and a note reading "null"
    // is a quoted string, so the two cannot meet.
    EXPECT_EQ(CreatorCommentsViewModel::removalIntent(5, QStringLiteral("spam"), std::nullopt), QStringLiteral(R"([5,"spam",null])"));
    EXPECT_EQ(CreatorCommentsViewModel::removalIntent(5, QStringLiteral("spam"), QStringLiteral("null")),
        QStringLiteral(R"([5,"spam","null"])"));
    // Joined with a plain "|", both intents would read 5|a|b|c and share a key. Quoting each part
    // keeps the border between reason and note.
    EXPECT_NE(CreatorCommentsViewModel::removalIntent(5, QStringLiteral("a|b"), QStringLiteral("c")),
        CreatorCommentsViewModel::removalIntent(5, QStringLiteral("a"), QStringLiteral("b|c")));
}

// The author's own delete of a post goes to the owner address, never to a hold, and sends no key.
TEST_F(CreatorCommentsViewModelTest, DeletesTheAuthorsOwnPostWithoutAHold)
{
    f.server.on(QStringLiteral("GET"), kPostList, FakeResponse::envelope(managedPage({ 31 })));
    f.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v2/me/content/post/31"),
        FakeResponse::envelope(Json { { "deleted", true } }));
    auto holder = loaded(CreatorCommentsViewModel::Kind::Post);
    ASSERT_EQ(shownIds(*holder), (QList<qint64> { 31 }));
    // The reason "author_delete" on a post row is what leads to the DELETE address; the removals
    // by "spam" above go to the holds.
    EXPECT_EQ(runTask(holder->remove(holder->items().first(), QStringLiteral("author_delete"), std::nullopt)), std::nullopt);
    EXPECT_EQ(f.server.requestCount(QStringLiteral("DELETE"), QStringLiteral("/api/v2/me/content/post/31")), 1);
    EXPECT_FALSE(f.server.requests().last().path.contains(QStringLiteral("content-holds")));
    EXPECT_TRUE(holdKeys().isEmpty());
}

// A comment hidden from the tab reaches the other screens on the change bus: the post's comments and detail,
// whose count it changes, read again, and so does its community; a refused hide tells nobody.
TEST_F(CreatorCommentsViewModelTest, AHiddenCommentReadsItsPostAndCommunityAgain)
{
    f.server.on(QStringLiteral("POST"), kCommentHolds, FakeResponse::envelope(Json { { "id", 1 } }));
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/posts/31"),
        FakeResponse::envelope(Json { { "id", 31 }, { "content", "帖子" }, { "comment_count", 2 } }));
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/posts/31/comments"),
        FakeResponse::envelope(Json { { "items", Json::array() }, { "has_more", false } }));
    // The tab is given a list that has already loaded, so its first row is there to be hidden
    // without another wait.
    const auto tab = std::make_unique<CreatorCommentsTabViewModel>(container, loaded());
    QList<EntityChange> heard;
    QObject listener;
    container.read(entityChangeBusProvider)->subscribe(&listener, [&](const EntityChange &change) {
        heard.append(change);
    });
    // Matches on part of the path, so reads of the detail and of the comments of post 31 are
    // counted together.
    const auto postReads = [this] {
        qsizetype count = 0;
        for (const RecordedRequest &request : f.server.requests())
            count += request.method == QStringLiteral("GET") && request.path.contains(QStringLiteral("/posts/31"));
        return count;
    };
    // The two subscriptions play the part of open screens and are kept to the end of the test, so
    // that a change has someone to read again for.
    const auto detail = container.listen(postDetailProvider(31), [](const AsyncValue<FeedPost> &) {});
    const auto comments
        = container.listen(postCommentsProvider(31), [](const AsyncValue<CursorPage<CommentItem>> &) {});
    // Both first reads must be finished, not just sent, before the hide. Otherwise a read still
    // under way could be mistaken for one that the change caused.
    runUntil([&] {
        return postReads() == 2 && container.read(postDetailProvider(31)).hasValue()
            && container.read(postCommentsProvider(31)).hasValue();
    });

    const CreatorCommentsTabViewModel::Outcome done
        = runTask(tab->hide(tab->list()->items().first(), QStringLiteral("spam"), std::nullopt));
    EXPECT_FALSE(done.failed) << done.text.toStdString();
    // One hide gives exactly two events, first the post's and then the community's. The ids come
    // from the hidden row: post 31 and community 201.
    ASSERT_EQ(heard.size(), 2);
    EXPECT_EQ(heard[0].id, QStringLiteral("31"));
    EXPECT_EQ(heard[0].what, PostCommentsChange::kCommentsChanged);
    EXPECT_TRUE(CommunityContentChange::matches(heard[1]));
    EXPECT_EQ(heard[1].id, QStringLiteral("201"));
    // Two first reads plus one more each for the detail and the comments make four.
    runUntil([&] { return postReads() == 4; });

    f.server.on(QStringLiteral("POST"), kCommentHolds, managedFailure(422, "处理失败"));
    EXPECT_TRUE(runTask(tab->hide(tab->list()->items().first(), QStringLiteral("spam"), std::nullopt)).failed);
    // Still the two events of the successful hide, so the refused one added none.
    EXPECT_EQ(heard.size(), 2);
}

// An own delete answered after the account changed tells no screen of the new account and ends unconfirmed.
TEST_F(CreatorCommentsViewModelTest, AnOwnDeleteAnsweredAfterTheAccountChangedTellsNobody)
{
    f.server.on(QStringLiteral("GET"), kPostList, FakeResponse::envelope(managedPage({ 31 })));
    // The delay leaves time to change the account while the delete is on its way. The answer
    // itself is a success, so what follows is caused by the account change and not by the server.
    f.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v2/me/content/post/31"),
        FakeResponse::envelope(Json { { "deleted", true } }).withDelay(100));
    const auto tab = std::make_unique<CreatorCommentsTabViewModel>(container, loaded(CreatorCommentsViewModel::Kind::Post));
    QList<EntityChange> heard;
    QObject listener;
    // Other kinds of change are left out, since the switch of account happens while this listener
    // is subscribed and just the post's change is in question.
    container.read(entityChangeBusProvider)->subscribe(&listener, [&](const EntityChange &change) {
        if (change.what == PostCommentsChange::kCommentsChanged)
            heard.append(change);
    });
    // The delete must start before setSession so that it belongs to the old account; started later
    // it would be an ordinary delete by the new one.
    QCoro::Task<CreatorCommentsTabViewModel::Outcome> deleting = tab->deleteOwn(tab->list()->items().first());
    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a-42"), QStringLiteral("entry_home"), QStringLiteral("r-42"),
            { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("42") });
    const CreatorCommentsTabViewModel::Outcome outcome = runTask(std::move(deleting));
    // The server did delete the post, yet the outcome counts as failed, with the text for an
    // unconfirmed result, because the answer no longer belongs to the account in use.
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.text, QString::fromUtf16(CreatorCommentsViewModel::kUnconfirmed));
    EXPECT_TRUE(heard.isEmpty());
}

const QString kManagedCommunities = QStringLiteral("/api/v1/me/community-comment-management/communities");

// Each name is made from its id, such as 社区201. As with the comment pages, leaving out the next
// cursor makes the page the last.
Json managedCommunityPage(std::initializer_list<qint64> ids, const char *next = nullptr)
{
    Json items = Json::array();
    for (qint64 id : ids)
        items.push_back(Json { { "id", id }, { "name", "社区" + std::to_string(id) } });
    return testsupport::cursorPage(std::move(items), next, std::nullopt, testsupport::LastPage::NoCursor);
}

QList<qint64> pickerIds(const CreatorCommunityPickerViewModel &picker)
{
    QList<qint64> ids;
    for (const ManagedCommunity &community : picker.state().communities)
        ids.append(community.id);
    return ids;
}

// The community picker pages on from its cursor; a failed page shows the server's text and is asked again from
// the same cursor; a page that arrives after the account changed is dropped, and the picker is idle again.
TEST_F(CreatorCommentsViewModelTest, TheCommunityPickerPagesRetriesAndDropsAnotherAccountsPage)
{
    f.server.on(QStringLiteral("GET"), kManagedCommunities, [](const RecordedRequest &request) {
        return FakeResponse::envelope(request.queryValue(QStringLiteral("cursor"))
                ? managedCommunityPage({ 203 })
                : managedCommunityPage({ 201, 202 }, "k2"));
    });
    CreatorCommunityPickerViewModel picker(container, 10002);
    runTask(picker.load());
    EXPECT_EQ(pickerIds(picker), (QList<qint64> { 201, 202 }));
    EXPECT_TRUE(picker.state().hasMore);
    EXPECT_EQ(f.server.requests().last().queryValue(QStringLiteral("creator_id")), QStringLiteral("10002"));

    f.server.on(QStringLiteral("GET"), kManagedCommunities, FakeResponse::json(200, Json { { "code", 50001 }, { "message", "社区列表暂不可用" }, { "data", nullptr } }));
    runTask(picker.load());
    EXPECT_EQ(picker.state().error, QStringLiteral("社区列表暂不可用"));
    EXPECT_FALSE(picker.state().loading);
    // A failed page leaves the rows already listed, and loading is off again, so the same call can
    // serve as the retry.
    EXPECT_EQ(pickerIds(picker), (QList<qint64> { 201, 202 }));

    // This handler ignores the cursor and gives 203 to any request, so the cursor has to be
    // checked on the recorded request instead.
    f.server.on(QStringLiteral("GET"), kManagedCommunities, FakeResponse::envelope(managedCommunityPage({ 203 })));
    runTask(picker.load());
    EXPECT_EQ(f.server.requests().last().queryValue(QStringLiteral("cursor")), QStringLiteral("k2"));
    EXPECT_EQ(pickerIds(picker), (QList<qint64> { 201, 202, 203 }));
    EXPECT_FALSE(picker.state().error);
    EXPECT_FALSE(picker.state().hasMore);

    // A second picker is used because the first has reached its end and would send nothing more.
    CreatorCommunityPickerViewModel other(container, std::nullopt);
    f.server.on(QStringLiteral("GET"), kManagedCommunities, FakeResponse::envelope(managedCommunityPage({ 301 })).withDelay(200));
    QCoro::Task<void> loading = other.load();
    EXPECT_TRUE(other.state().loading);
    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a-42"), QStringLiteral("entry_home"), QStringLiteral("r-42"),
            { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("42") });
    runTask(std::move(loading));
    EXPECT_TRUE(other.state().communities.isEmpty());
    // Dropping the page must still end the loading state, or the picker would look busy for good.
    // No error is shown either, as nothing went wrong for the new account.
    EXPECT_FALSE(other.state().loading);
    EXPECT_FALSE(other.state().error);
}

// A community that a later page lists again keeps its first row; the list ends where a page says so.
TEST_F(CreatorCommentsViewModelTest, TheCommunityPickerKeepsOneRowForACommunityListedAgain)
{
    // The three pages overlap: 201 and 202, then 202 and 203, then 201 and 204. A request without
    // a cursor matches neither comparison and gets the first page.
    f.server.on(QStringLiteral("GET"), kManagedCommunities, [](const RecordedRequest &request) {
        const std::optional<QString> cursor = request.queryValue(QStringLiteral("cursor"));
        if (cursor == QStringLiteral("k2"))
            return FakeResponse::envelope(managedCommunityPage({ 202, 203 }, "k3"));
        if (cursor == QStringLiteral("k3"))
            return FakeResponse::envelope(managedCommunityPage({ 201, 204 }));
        return FakeResponse::envelope(managedCommunityPage({ 201, 202 }, "k2"));
    });
    CreatorCommunityPickerViewModel picker(container, 10002);
    runTask(picker.load());
    runTask(picker.load());
    // The repeated 202 is skipped and 203 is added. The page's own cursor, not the number of new
    // rows, decides that there is more.
    EXPECT_EQ(pickerIds(picker), (QList<qint64> { 201, 202, 203 }));
    EXPECT_TRUE(picker.state().hasMore);
    runTask(picker.load());
    EXPECT_EQ(pickerIds(picker), (QList<qint64> { 201, 202, 203, 204 }));
    EXPECT_FALSE(picker.state().hasMore);
    // Taken after the last page, so an equal count afterwards means the further load sent no
    // request.
    const qsizetype asked = f.server.requests().size();
    runTask(picker.load());
    EXPECT_EQ(f.server.requests().size(), asked) << "nothing more is asked for past the end";
}

} // namespace
