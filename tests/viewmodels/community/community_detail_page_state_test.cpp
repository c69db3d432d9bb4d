/*
 * Drives a community detail page against a fake HTTP server and checks what the page shows, sends
 * and announces. The fixture answers the community and post list requests from fields that a test
 * may change at any time, and a provider container swaps in the client, user manager and image
 * picker. A typical test registers routes, opens the page and waits for its first load, runs one
 * action to its end, then compares the snapshot, the recorded requests and the toasts. Routes and
 * pages must be in place before the action that requests them. One plain test covers the label
 * helpers and the hold intent without a page.
 */
#include "viewmodels/community/community_detail_page_state.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/feed/feed_post.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "managers/shared_preferences_qn_user_persistence.h"
#include "platform/media/image_picker_provider.h"
#include "platform/media/scripted_image_picker.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "stores/community/community_content_change.h"
#include "stores/community/community_membership_change.h"
#include "support/cursor_page.h"
#include "support/run_task.h"
#include "utils/json_read.h"
#include "viewmodels/community/community_detail_labels.h"
#include "viewmodels/community/community_providers.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The 5 in these paths must agree with the id in communityDetailJson and the id passed to the
// page, otherwise the requests would miss the registered routes.
const QString kCommunityDetailPath = QStringLiteral("/api/v1/communities/5");
const QString kCommunityDetailPosts = QStringLiteral("/api/v1/communities/5/posts");
const QString kCommunityDetailMembership = QStringLiteral("/api/v1/communities/5/membership");

// The fixed numbers are baselines for later checks: 10 members become 11 after a join and 9 after
// a leave, and version 3 is what a cover change must send back.
Json communityDetailJson(bool joined, bool canPost, const QString &role = QStringLiteral("member"), bool manages = false)
{
    return Json { { "id", 5 }, { "name", "雨天读书会" }, { "member_count", 10 }, { "post_count", 3 }, { "version", 3 },
        { "viewer",
            { { "is_joined", joined }, { "role", JsonRead::toStd(role) }, { "can_post", canPost },
                { "can_manage_content", manages } } } };
}

// The author id decides how a post is treated: the signed-in user is 7, so author 7 makes an own
// post and 2 or 8 someone else's.
Json communityDetailPost(qint64 id, qint64 author, const char *content)
{
    return Json { { "id", id }, { "content", content }, { "author", { { "id", author }, { "display_name", "读者" } } } };
}

class CommunityDetailPageStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The field is read when a request arrives, so a test may assign `community` before
        // opening the page, or again before a second load.
        f.server.on(QStringLiteral("GET"), kCommunityDetailPath, [this](const RecordedRequest &) {
            return FakeResponse::envelope(community);
        });
        // Pages are looked up by "sort|cursor". A first page carries no cursor, so its key ends in
        // the bar, as in "hot|", while the page after cursor c2 is "latest|c2". A key that no test
        // filled gives an empty list instead of an error.
        f.server.on(QStringLiteral("GET"), kCommunityDetailPosts, [this](const RecordedRequest &request) {
            const QString sort = request.queryValue(QStringLiteral("sort")).value_or(QString());
            const QString cursor = request.queryValue(QStringLiteral("cursor")).value_or(QString());
            FakeResponse answer
                = FakeResponse::envelope(pages.value(sort + u'|' + cursor, postListPage(Json::array())));
            // Delaying one sort lets its answer arrive after that of a sort requested later, which
            // is how the tests produce a stale answer.
            return sort == slowSort ? answer.withDelay(400) : answer;
        });
        // The cached user has the same id as the token snapshot given to the container, so the
        // session and the user manager agree on who is signed in.
        QNUser me;
        me.id = QStringLiteral("7");
        runTask(manager.cacheLoginUser(me));
    }

    // Creates the page with recording hooks and returns once it has settled. The reference points
    // into `holder`, so it dies when `holder` is reset or filled again.
    CommunityDetailPageState &open()
    {
        CommunityDetailPageState::Hooks hooks;
        hooks.toast = [this](const QString &message, CommunityDetailPageState::ToastKind) { toasts.append(message); };
        // Deletion is confirmed without asking, so a test that deletes goes straight on to the
        // request.
        hooks.confirmDelete = []() -> QCoro::Task<bool> { co_return true; };
        // A copy: a coroutine moves a named member it returns.
        hooks.holdReason = [this]() -> QCoro::Task<std::optional<CommunityHoldReason>> {
            const std::optional<CommunityHoldReason> given = reason;
            co_return given;
        };
        holder = std::make_unique<CommunityDetailPageState>(container, 5, std::move(hooks));
        // Both conditions are needed: the community and the posts come from separate requests, and
        // either may finish first.
        runUntil([&] { return holder->snapshot().community && !holder->snapshot().loadingPosts; });
        return *holder;
    }

    // Ids are returned in display order, so comparing them checks order and duplicates as well as
    // membership.
    [[nodiscard]] QList<qint64> shownIds() const
    {
        QList<qint64> ids;
        for (const FeedPost &post : holder->snapshot().posts)
            ids.append(post.id);
        return ids;
    }

    // Matches on the path without its query, so different sorts and cursors of the post list count
    // together. The result is a copy in the order received; requests made later do not change a
    // list already taken.
    [[nodiscard]] QList<RecordedRequest> sent(const QString &method, const QString &path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : f.server.requests()) {
            if (request.method == method && request.path == path)
                found.append(request);
        }
        return found;
    }

    NetworkClientFixture f;
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    // The persistence reaches the preferences through a callback that captures the fixture, so
    // `preferences` is declared before the manager and outlives it.
    QNUserManager manager { std::make_shared<SharedPreferencesQNUserPersistence>([this] { return preferences; }, f.clock) };
    std::shared_ptr<ScriptedImagePicker> picker = std::make_shared<ScriptedImagePicker>();
    // The container is given a plain pointer to `manager`, which must therefore be declared
    // earlier and destroyed later. The picker is shared, so a test can script the next choice
    // after the container is built.
    ProviderContainer container { { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                                        QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"),
                                        QStringLiteral("7") }),
        networkClientProvider.overrideWithValue(f.client()), qnUserManagerProvider.overrideWithValue(&manager),
        imagePickerProvider.overrideWithValue(std::static_pointer_cast<ImagePicker>(picker)) } };
    // By default the viewer is neither joined nor allowed to post; tests that need an owner
    // replace this before open().
    Json community = communityDetailJson(false, false);
    QHash<QString, Json> pages;
    QString slowSort;
    // What the hold sheet answers. It is read each time the sheet is asked for, so one page can be
    // given different reasons in turn.
    std::optional<CommunityHoldReason> reason;
    QStringList toasts;
    // Declared last so that it is destroyed first: the page is gone before the container and the
    // manager it works with.
    std::unique_ptr<CommunityDetailPageState> holder;
};

TEST(CommunityDetailLabelsTest, TimesTypesAndNamesFollowTheRules)
{
    // QDateTime without a zone means local time, so these instants fall at noon on the named day
    // wherever the test runs, far from a change of date.
    const Instant now = Instant::fromMillis(QDateTime(QDate(2026, 3, 20), QTime(12, 0)).toMSecsSinceEpoch());
    using namespace std::chrono;
    // The values sit close to the rounding rules: 59 seconds is still under a minute, 61 minutes
    // rounds down to one hour, and a time three minutes ahead, as from a clock that runs fast,
    // reads as just now and not as a negative age.
    const std::pair<microseconds, const char *> times[] = { { seconds(59), "刚刚" }, { minutes(61), "1小时前" },
        { minutes(5), "5分钟前" }, { hours(24 * 6), "6天前" }, { -minutes(3), "刚刚" } };
    for (const auto &[ago, label] : times) {
        // Names the expected label in a failure, as the five cases share one assertion.
        SCOPED_TRACE(label);
        EXPECT_EQ(CommunityDetailLabels::relativeTime(now - ago, now), QString::fromUtf8(label));
    }
    // From 5 to 13 March is eight days, past the range shown as days ago, so the label becomes
    // month and day.
    const Instant eightDays = Instant::fromMillis(QDateTime(QDate(2026, 3, 5), QTime(12, 0)).toMSecsSinceEpoch());
    EXPECT_EQ(CommunityDetailLabels::relativeTime(eightDays, Instant::fromMillis(
                                                                 QDateTime(QDate(2026, 3, 13), QTime(12, 0)).toMSecsSinceEpoch())),
        QStringLiteral("3月5日"));

    // No creation time is set on this post, and its label reads as just now. The location is
    // trimmed before it is joined on.
    FeedPost post;
    post.showLocation = true;
    post.locationText = QStringLiteral("  杭州 ");
    EXPECT_EQ(CommunityDetailLabels::postMeta(post, now), QStringLiteral("刚刚 · 杭州"));
    // The text is still there, so this shows that the flag alone is enough to hide the location.
    post.showLocation = false;
    EXPECT_EQ(CommunityDetailLabels::postMeta(post, now), QStringLiteral("刚刚"));

    // A reported type is trimmed and lower-cased, and suffices when the name has no extension.
    EXPECT_EQ(CommunityDetailLabels::coverMimeType(QStringLiteral("cover"), QStringLiteral(" IMAGE/PNG ")),
        std::optional<QString>(QStringLiteral("image/png")));
    // A name without an extension is replaced as a whole, and the type supplies the new ending.
    EXPECT_EQ(CommunityDetailLabels::coverFileName(QStringLiteral("cover"), QStringLiteral("image/png")),
        QStringLiteral("community-cover.png"));
    // With no reported type the extension decides, whatever its case; an unsupported one such as
    // .gif gives no type at all.
    EXPECT_EQ(CommunityDetailLabels::coverMimeType(QStringLiteral("a.JPEG"), QString()),
        std::optional<QString>(QStringLiteral("image/jpeg")));
    EXPECT_EQ(CommunityDetailLabels::coverMimeType(QStringLiteral("moving.gif"), QString()), std::nullopt);
    // A name that has an extension is kept, apart from the spaces around it.
    EXPECT_EQ(CommunityDetailLabels::coverFileName(QStringLiteral(" lake.webp "), QStringLiteral("image/webp")),
        QStringLiteral("lake.webp"));
    // image/heic has no ending of its own here, so the replacement name falls back to .jpg.
    EXPECT_EQ(CommunityDetailLabels::coverFileName(QString(), QStringLiteral("image/heic")),
        QStringLiteral("community-cover.jpg"));

    // A note that reads "null" is another intent than no note, and a "|" inside a note cannot shift the fields.
    EXPECT_NE(CommunityDetailPageState::holdIntent(5, 9, QStringLiteral("spam"), std::nullopt),
        CommunityDetailPageState::holdIntent(5, 9, QStringLiteral("spam"), QStringLiteral("null")));
    // Joined with plain bars, both sides would end in "a|b|c" and two different holds would share
    // one key.
    EXPECT_NE(CommunityDetailPageState::holdIntent(5, 9, QStringLiteral("a|b"), QStringLiteral("c")),
        CommunityDetailPageState::holdIntent(5, 9, QStringLiteral("a"), QStringLiteral("b|c")));
}

// A sort chosen while the first page of another still loads shows only its own posts; a further page keeps one
// card per post, in its first place with its latest content.
TEST_F(CommunityDetailPageStateTest, ALateAnswerOfAnEarlierSortIsDroppedAndPagesKeepOnePostPerId)
{
    pages.insert(QStringLiteral("hot|"), postListPage(Json::array({ communityDetailPost(1, 2, "热门") })));
    // Post 3 is on both pages with different text, so the second page overlaps the first as it
    // would when new posts push older ones down.
    pages.insert(QStringLiteral("latest|"),
        postListPage(Json::array({ communityDetailPost(2, 2, "新"), communityDetailPost(3, 2, "旧版") }), "c2"));
    pages.insert(QStringLiteral("latest|c2"),
        postListPage(Json::array({ communityDetailPost(3, 2, "新版"), communityDetailPost(4, 2, "更早") })));
    // Must be set before the page is created, because the first request for "hot" leaves at that
    // point.
    slowSort = QStringLiteral("hot");
    CommunityDetailPageState::Hooks hooks;
    // Built here and not through open(), which would wait for the slow "hot" page and leave no
    // answer in flight when the sort changes.
    holder = std::make_unique<CommunityDetailPageState>(container, 5, std::move(hooks));
    EXPECT_EQ(holder->snapshot().sort, QStringLiteral("hot"));
    holder->selectSort(QStringLiteral("latest"));
    // Both answers are in, the hot one last.
    runUntilSettled();
    // The late "hot" answer must neither replace the list nor disturb the loading flag and the
    // cursor that belong to "latest".
    EXPECT_FALSE(holder->snapshot().loadingPosts);
    EXPECT_TRUE(holder->snapshot().hasMore);
    EXPECT_EQ(shownIds(), (QList<qint64> { 2, 3 }));

    runTask(holder->loadMore());
    // Pages 2, 3 and 3, 4 merge to 2, 3, 4: post 3 stays second but takes the newer text, and the
    // missing cursor on the second page ends the paging.
    EXPECT_EQ(shownIds(), (QList<qint64> { 2, 3, 4 }));
    EXPECT_EQ(holder->snapshot().posts.at(1).content, QStringLiteral("新版"));
    EXPECT_FALSE(holder->snapshot().hasMore);
    EXPECT_EQ(sent(QStringLiteral("GET"), kCommunityDetailPosts).last().queryValue(QStringLiteral("cursor")),
        std::optional<QString>(QStringLiteral("c2")));
}

// Joining from the bar makes it a publish bar; for a joined member who may not post the bar does nothing.
TEST_F(CommunityDetailPageStateTest, TheDiscussionBarJoinsOrLeavesByWhatTheViewerMayDo)
{
    f.server.on(QStringLiteral("PUT"), kCommunityDetailMembership, FakeResponse::envelope({ { "joined", true } }));
    f.server.on(QStringLiteral("DELETE"), kCommunityDetailMembership, FakeResponse::envelope({ { "joined", false } }));
    CommunityDetailPageState &state = open();
    // The viewer is not joined, so the press sends a join.
    runTask(state.discussionPressed());
    ASSERT_EQ(sent(QStringLiteral("PUT"), kCommunityDetailMembership).size(), 1);
    // The server's community still says no posting and 10 members, and the PUT answer holds just
    // `joined`, so these values come from the page's own update and not from a reload.
    EXPECT_TRUE(state.snapshot().community->viewer.canPost);
    EXPECT_EQ(state.snapshot().community->memberCount, 11);
    EXPECT_FALSE(state.snapshot().membershipBusy);

    community = communityDetailJson(true, false);
    // The page goes first, then the provider's state is dropped, so that open() loads the changed
    // community afresh. From here on `state` refers to a destroyed page and must not be used.
    holder.reset();
    container.invalidate(communityDetailProvider(5));
    CommunityDetailPageState &member = open();
    runTask(member.discussionPressed());
    // Joined without the right to post is the case where a press could be mistaken for a leave, so
    // the absence of a DELETE is what matters.
    EXPECT_TRUE(sent(QStringLiteral("DELETE"), kCommunityDetailMembership).isEmpty());
    EXPECT_TRUE(member.snapshot().community->viewer.isJoined);
    EXPECT_EQ(member.snapshot().community->memberCount, 10);
    // Leaving takes the explicit toggle, which lowers the count from 10 to 9.
    runTask(member.toggleMembership());
    ASSERT_EQ(sent(QStringLiteral("DELETE"), kCommunityDetailMembership).size(), 1);
    EXPECT_FALSE(member.snapshot().community->viewer.isJoined);
    EXPECT_EQ(member.snapshot().community->memberCount, 9);

    // Registering the route again replaces its earlier answer. The refusal's own message is shown,
    // and the viewer stays outside.
    f.server.on(QStringLiteral("PUT"), kCommunityDetailMembership,
        FakeResponse::json(422, Json { { "code", 42201 }, { "message", "社区暂不接受新成员" }, { "data", nullptr } }));
    runTask(member.toggleMembership());
    EXPECT_EQ(toasts.last(), QStringLiteral("社区暂不接受新成员"));
    EXPECT_FALSE(member.snapshot().community->viewer.isJoined);
}

// What the page changes reaches the other screens on the change bus: a join or a leave as the membership it
// left, a cover as a change of what the community shows; a refused join tells nobody.
TEST_F(CommunityDetailPageStateTest, JoinsLeavesAndTheCoverArePublishedForTheOtherScreens)
{
    community = communityDetailJson(true, true, QStringLiteral("owner"), true);
    f.server.on(QStringLiteral("PUT"), kCommunityDetailMembership, FakeResponse::envelope({ { "joined", true } }));
    f.server.on(QStringLiteral("DELETE"), kCommunityDetailMembership, FakeResponse::envelope({ { "joined", false } }));
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/media/images"),
        FakeResponse::envelope({ { "url", "https://img.example/c.png" }, { "asset_id", "asset-9" } }));
    f.server.on(QStringLiteral("PATCH"), kCommunityDetailPath, FakeResponse::envelope(community));
    QList<EntityChange> heard;
    QObject listener;
    // Subscribed before the page opens, so the count of one after the cover change also shows that
    // loading publishes nothing.
    container.read(entityChangeBusProvider)->subscribe(&listener, [&](const EntityChange &change) {
        heard.append(change);
    });
    CommunityDetailPageState &state = open();

    picker->next
        = { PickedImageFile { QString(), QStringLiteral("c.png"), QStringLiteral("image/png"), QByteArray("png") } };
    runTask(state.changeCover());
    ASSERT_EQ(heard.size(), 1);
    EXPECT_TRUE(CommunityContentChange::matches(heard[0]));
    EXPECT_EQ(heard[0].id, QStringLiteral("5"));

    // The viewer starts as joined, so the first toggle leaves and the second joins again; the
    // payloads are therefore false, then true.
    runTask(state.toggleMembership());
    runTask(state.toggleMembership());
    ASSERT_EQ(heard.size(), 3);
    EXPECT_TRUE(CommunityMembershipChange::matches(heard[1]) && CommunityMembershipChange::matches(heard[2]));
    EXPECT_EQ(heard[1].id, QStringLiteral("5"));
    EXPECT_EQ(heard[1].payload, QVariant(false));
    EXPECT_EQ(heard[2].payload, QVariant(true));

    f.server.on(QStringLiteral("DELETE"), kCommunityDetailMembership,
        FakeResponse::json(422, Json { { "code", 42201 }, { "message", "暂时无法退出" }, { "data", nullptr } }));
    // This third toggle is a leave that the server refuses: the viewer remains joined and the bus
    // still holds three changes.
    runTask(state.toggleMembership());
    EXPECT_TRUE(state.snapshot().community->viewer.isJoined);
    EXPECT_EQ(heard.size(), 3);
}

// The owner's cover: a name without a dot and a reported type in capitals upload as "community-cover.png" of
// "image/png", then the change names the version it was made over; a GIF is refused before anything is sent.
TEST_F(CommunityDetailPageStateTest, TheOwnersCoverUploadsAndChangesOverTheVersion)
{
    community = communityDetailJson(true, true, QStringLiteral("owner"), true);
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/media/images"),
        FakeResponse::envelope({ { "url", "https://img.example/c.png" }, { "asset_id", "asset-9" } }));
    // The answer is built from a copy, so `community` itself stays at version 3 while the page
    // receives version 4.
    f.server.on(QStringLiteral("PATCH"), kCommunityDetailPath, [this](const RecordedRequest &) {
        Json changed = community;
        changed["cover_url"] = "https://img.example/c.png";
        changed["version"] = 4;
        return FakeResponse::envelope(changed);
    });
    CommunityDetailPageState &state = open();
    picker->next = { PickedImageFile { QString(), QStringLiteral("cover"), QStringLiteral(" IMAGE/PNG "), QByteArray("png") } };
    runTask(state.changeCover());
    const QList<RecordedRequest> uploads = sent(QStringLiteral("POST"), QStringLiteral("/api/v1/media/images"));
    ASSERT_EQ(uploads.size(), 1);
    // The form's file field, as the form body names it.
    const QByteArray &form = uploads.first().body;
    EXPECT_TRUE(form.contains("filename=\"community-cover.png\"")) << form.left(400).toStdString();
    EXPECT_TRUE(form.contains("Content-Type: image/png")) << form.left(400).toStdString();
    const QList<RecordedRequest> patches = sent(QStringLiteral("PATCH"), kCommunityDetailPath);
    ASSERT_EQ(patches.size(), 1);
    // The version is sent as a quoted entity tag, so the header holds the quotes too. It is the
    // loaded version 3, not the 4 that comes back.
    EXPECT_EQ(patches.first().header("If-Match"), QByteArray("\"3\""));
    EXPECT_EQ(state.snapshot().community->version, 4);
    EXPECT_EQ(toasts.last(), QStringLiteral("社区封面已更新"));
    EXPECT_FALSE(state.snapshot().coverBusy);

    // No type is reported, so the refusal rests on the .gif extension. The upload count stays at
    // one from the earlier cover.
    picker->next = { PickedImageFile { QString(), QStringLiteral("moving.gif"), QString(), QByteArray("gif") } };
    runTask(state.changeCover());
    EXPECT_EQ(toasts.last(), QStringLiteral("封面仅支持 JPG、PNG 或 WebP"));
    EXPECT_EQ(sent(QStringLiteral("POST"), QStringLiteral("/api/v1/media/images")).size(), 1);
}

// An own post is deleted after the confirmation and leaves the list; another's is held with the reason, and a
// refused hold sent again with the same reason and note carries the same key, with another note a new one.
TEST_F(CommunityDetailPageStateTest, OwnPostsAreDeletedAndOthersHeldWithOneKeyPerIntent)
{
    community = communityDetailJson(true, true, QStringLiteral("owner"), true);
    pages.insert(QStringLiteral("hot|"),
        postListPage(Json::array({ communityDetailPost(1, 7, "我的"), communityDetailPost(2, 8, "别人的") })));
    f.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v2/me/content/post/1"), FakeResponse::envelope(nullptr));
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/moderation-capabilities"),
        FakeResponse::envelope({ { "enabled", true }, { "can_hide", true } }));
    const QString holds = QStringLiteral("/api/v2/communities/5/content-holds");
    // Holds fail at first, so that the same hold can be tried again and its keys compared.
    f.server.on(QStringLiteral("POST"), holds,
        FakeResponse::json(500, Json { { "code", 50000 }, { "message", "服务暂时不可用" }, { "data", nullptr } }));
    CommunityDetailPageState &state = open();
    ASSERT_EQ(shownIds(), (QList<qint64> { 1, 2 }));
    EXPECT_TRUE(state.snapshot().isOwnPost(state.snapshot().posts.at(0)));
    EXPECT_FALSE(state.snapshot().isOwnPost(state.snapshot().posts.at(1)));

    // Copies, since the posts are used again after the list has been reloaded without them.
    const FeedPost own = state.snapshot().posts.at(0);
    const FeedPost other = state.snapshot().posts.at(1);
    // The server's page loses the post before the delete runs; otherwise a reload afterwards would
    // bring it back.
    pages.insert(QStringLiteral("hot|"), postListPage(Json::array({ communityDetailPost(2, 8, "别人的") })));
    // One entry point serves both cases: the post's author decides between deleting and holding.
    runTask(state.moderatePost(own));
    EXPECT_EQ(sent(QStringLiteral("DELETE"), QStringLiteral("/api/v2/me/content/post/1")).size(), 1);
    runUntil([&] { return !state.snapshot().loadingPosts; });
    EXPECT_EQ(shownIds(), (QList<qint64> { 2 }));

    reason = CommunityHoldReason { QStringLiteral("spam"), QStringLiteral("广告") };
    // Sent twice with reason "spam" and the same note, then once without the note: the first two
    // keys must match and the third must differ.
    runTask(state.moderatePost(other));
    runTask(state.moderatePost(other));
    reason = CommunityHoldReason { QStringLiteral("spam"), std::nullopt };
    runTask(state.moderatePost(other));
    const QList<RecordedRequest> tries = sent(QStringLiteral("POST"), holds);
    ASSERT_EQ(tries.size(), 3);
    EXPECT_EQ(tries.at(0).header("Idempotency-Key"), tries.at(1).header("Idempotency-Key"));
    EXPECT_NE(tries.at(1).header("Idempotency-Key"), tries.at(2).header("Idempotency-Key"));
    EXPECT_EQ((*tries.at(0).json)["target_id"], 2);
    EXPECT_EQ((*tries.at(2).json)["reason_note"], nullptr);
    // A failed hold leaves the post in the list, so it can be tried again.
    EXPECT_EQ(shownIds(), (QList<qint64> { 2 }));

    f.server.on(QStringLiteral("POST"), holds, FakeResponse::envelope(Json::object()));
    pages.insert(QStringLiteral("hot|"), postListPage(Json::array()));
    // The same intent as the third try, so its key is used again even though that try failed; a
    // server that had already recorded it could recognise the repeat.
    runTask(state.moderatePost(other));
    EXPECT_EQ(sent(QStringLiteral("POST"), holds).last().header("Idempotency-Key"), tries.at(2).header("Idempotency-Key"));
    EXPECT_EQ(toasts.last(), QStringLiteral("已临时隐藏并提交平台审核"));
    EXPECT_TRUE(state.snapshot().posts.isEmpty());

    // Hides closed: nothing is sent.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/moderation-capabilities"),
        FakeResponse::envelope({ { "enabled", true }, { "can_hide", false } }));
    // The changed capability takes effect on the page already open, so it is asked for again at
    // this hold and not remembered from the earlier ones. The four requests are three failures and
    // one success.
    runTask(state.moderatePost(other));
    EXPECT_EQ(toasts.last(), QStringLiteral("新增隐藏暂未开放，已有案件仍可处理"));
    EXPECT_EQ(sent(QStringLiteral("POST"), holds).size(), 4);
}

// Signing out while the reason sheet is open: once it closes nothing is sent and the page says nothing more.
TEST_F(CommunityDetailPageStateTest, AHoldWhoseSessionEndedWhileTheSheetWasOpenSendsNothing)
{
    community = communityDetailJson(true, true, QStringLiteral("owner"), true);
    pages.insert(QStringLiteral("hot|"), postListPage(Json::array({ communityDetailPost(2, 8, "别人的") })));
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/moderation-capabilities"),
        FakeResponse::envelope({ { "enabled", true }, { "can_hide", true } }));
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v2/communities/5/content-holds"), FakeResponse::envelope(Json::object()));
    CommunityDetailPageState::Hooks hooks;
    hooks.toast = [this](const QString &message, CommunityDetailPageState::ToastKind) { toasts.append(message); };
    // Ends the session inside the sheet's own task, after the capability check has passed and
    // before the hold could be sent.
    hooks.holdReason = [this]() -> QCoro::Task<std::optional<CommunityHoldReason>> {
        container.read(sessionStoreProvider.notifier())->clear();
        co_return CommunityHoldReason { QStringLiteral("spam"), std::nullopt };
    };
    holder = std::make_unique<CommunityDetailPageState>(container, 5, std::move(hooks));
    runUntil([&] { return holder->snapshot().community && !holder->snapshot().loadingPosts; });
    ASSERT_EQ(shownIds(), (QList<qint64> { 2 }));
    runTask(holder->moderatePost(holder->snapshot().posts.first()));
    // Lets remaining work finish, so a request sent late would still be counted below.
    runUntilSettled();
    EXPECT_EQ(f.server.requestCount(QStringLiteral("POST"), QStringLiteral("/api/v2/communities/5/content-holds")), 0);
    // The one toast is the progress message shown before the sheet opened; neither success nor
    // failure is reported after the session ended.
    EXPECT_EQ(toasts, QStringList { QStringLiteral("正在确认审核能力") });
    // The mark for a post being moderated must be cleared on this early exit too, or the post
    // would stay busy.
    EXPECT_TRUE(holder->snapshot().moderating.isEmpty());
}

} // namespace
