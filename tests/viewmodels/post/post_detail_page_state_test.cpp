/*
 * Checks the page around the comments: loading, refreshing and deleting the post, its action list,
 * and the like, bookmark and follow buttons. `SetUp()` signs in and serves an empty comment list
 * and the view event; a test adds the post and the routes for its action, then calls `open()`.
 * Several tests start an action, wait for its busy flag, inspect the post while the delayed answer
 * is on its way and then let the task finish. This shows that the post changes by the server's
 * answer and not by the tap.
 */
#include "viewmodels/post/post_detail_page_state.h"

#include "viewmodels/post/post_comments_controller.h"
#include "viewmodels/post/post_detail_providers.h"
#include "stores/creator/creator_follow_coordinator.h"
#include "stores/creator/creator_follow_providers.h"

#include "post_detail_fixture.h"

#include <gtest/gtest.h>

using namespace postdetailtest;
using testsupport::runTask;
using testsupport::runUntil;
using namespace std::chrono_literals;

namespace {

const QString kPostView = QStringLiteral("/api/v1/posts/5/view-events");

// Keeps the order, so the comparisons also fix the position of each action.
QStringList actionLabels(const QList<PostDetailActionItem> &items)
{
    QStringList labels;
    for (const PostDetailActionItem &item : items)
        labels << item.label;
    return labels;
}

class PostDetailPageStateTest : public PostDetailFixture {
protected:
    std::unique_ptr<PostDetailPageState> page;

    void SetUp() override
    {
        // The base part signs in and has to run first; the routes below are in place before a page
        // can ask for them.
        PostDetailFixture::SetUp();
        net.server.on(QStringLiteral("GET"), commentsPath(5), FakeResponse::envelope(pageJson(Json::array())));
        net.server.on(QStringLiteral("POST"), kPostView, FakeResponse::envelope(Json::object()));
    }

    void TearDown() override { page.reset(); }

    void servePost(Json post) { net.server.on(QStringLiteral("GET"), postPath(5), FakeResponse::envelope(std::move(post))); }

    // Waits for the post alone, not for the comments or the view event, so a test interested in
    // those has to wait further. A failed load ends the wait as well.
    void open(bool commentsOnly = false)
    {
        page = std::make_unique<PostDetailPageState>(container, PostDetailArgs {5, std::nullopt, commentsOnly}, prompts);
        runUntil([this] { return page->state().status != PostDetailSnapshot::Status::loading; });
    }

    // Needs a loaded post: after a failed load the optional is empty.
    [[nodiscard]] const FeedPost &post() const { return *page->state().post; }
};

// The first read answers 404 and the retry 500. `notFound` belongs to the latest attempt, so the
// second failure has to clear it while the status stays failed.
TEST_F(PostDetailPageStateTest, AMissingPostOffersItsModerationCaseAndARetry)
{
    int reads = 0;
    net.server.on(QStringLiteral("GET"), postPath(5), [&reads](const RecordedRequest &) {
        ++reads;
        return reads == 1 ? FakeResponse::json(404, Json {{"code", 40401}, {"message", "帖子不存在"}})
                          : FakeResponse::json(500, Json::object());
    });
    open();
    EXPECT_EQ(page->state().status, PostDetailSnapshot::Status::failed);
    EXPECT_TRUE(page->state().notFound);
    EXPECT_FALSE(page->state().post);
    page->retry();
    // The read count alone is not enough, as it rises before the answer has been handled; the
    // cleared flag shows that it was.
    runUntil([&] { return reads == 2 && !page->state().notFound; });
    EXPECT_EQ(page->state().status, PostDetailSnapshot::Status::failed) << "a retry that fails otherwise shows the plain failure";
    // A post that could not be read counts no view.
    EXPECT_TRUE(sent(QStringLiteral("POST"), kPostView).isEmpty());
}

// Loading and refreshing read the post twice, yet one view event goes out. Opened with
// `commentsOnly` the page sends none.
TEST_F(PostDetailPageStateTest, TheViewIsRecordedOncePerPageAndNeverFromTheSheet)
{
    servePost(postJson(5));
    open();
    runTask(page->refresh());
    runUntil([this] { return !sent(QStringLiteral("POST"), kPostView).isEmpty(); });
    // The first event has arrived by now; settling gives a second one the chance to appear before
    // the count is taken.
    testsupport::runUntilSettled();
    EXPECT_EQ(sent(QStringLiteral("POST"), kPostView).size(), 1);
    page.reset();
    // Forgets the view event of the first page, so the last check looks at the sheet alone.
    net.server.clear();
    open(true);
    testsupport::runUntilSettled();
    EXPECT_TRUE(sent(QStringLiteral("POST"), kPostView).isEmpty());
}

// The author decides the middle entry: reporting for user 5's post, deleting for the viewer's own
// as user 77. A bookmarked post gets no extra entry.
TEST_F(PostDetailPageStateTest, ThePopoverListsWhatTheViewerMayDo)
{
    servePost(postJson(5, 5, Json {{"viewer", Json {{"is_bookmarked", true}}}}));
    open();
    EXPECT_EQ(actionLabels(page->actionItems()),
        (QStringList {QStringLiteral("分享帖子"), QStringLiteral("举报内容"), QStringLiteral("关于作者")}));
    page.reset();
    // Drops the post read for the first page, so the second `open()` reads the one now served with
    // author 77.
    container.invalidate(postDetailProvider);
    servePost(postJson(5, 77));
    open();
    const QList<PostDetailActionItem> own = page->actionItems();
    EXPECT_EQ(actionLabels(own), (QStringList {QStringLiteral("分享帖子"), QStringLiteral("删除"), QStringLiteral("关于作者")}));
    EXPECT_TRUE(own.at(1).destructive);
}

// Declining leaves the page open and sends nothing; the single DELETE belongs to the confirmed
// attempt. The page closes with `true`, which its opener can read as the result.
TEST_F(PostDetailPageStateTest, DeletingTheOwnPostClosesThePage)
{
    servePost(postJson(5, 77));
    net.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v2/me/content/post/5"), FakeResponse::envelope(nullptr));
    open();
    prompts.confirmAnswer = false;
    runTask(page->deletePost());
    EXPECT_TRUE(prompts.closed.isEmpty());
    prompts.confirmAnswer = true;
    runTask(page->deletePost());
    EXPECT_EQ(prompts.confirmations.last(), QStringLiteral("删除这条帖子？"));
    EXPECT_EQ(sent(QStringLiteral("DELETE"), QStringLiteral("/api/v2/me/content/post/5")).size(), 1);
    EXPECT_EQ(prompts.toasts.last(), qMakePair(QStringLiteral("动态已删除"), PostDetailToastType::success));
    EXPECT_EQ(prompts.closed, QList<bool> {true});
}

// A profile opens as a route only when it can be shown. A `true` second argument stops at a toast
// with the text passed in; id 0 stops with a general text instead, and the passed text goes
// unused.
TEST_F(PostDetailPageStateTest, ReportsAndAuthorsGoThroughThePrompts)
{
    servePost(postJson(5, 5));
    open();
    runTask(page->runAction(PostDetailAction::report));
    EXPECT_EQ(prompts.reports, QStringList {QStringLiteral("post:5:举报帖子")});
    EXPECT_EQ(prompts.lastToast(), QStringLiteral("举报已提交，平台会尽快处理"));
    page->openAuthor();
    EXPECT_EQ(prompts.opened, QStringList {QStringLiteral("/users/5/profile")});
    page->openUserProfile(9, true, QStringLiteral("该用户账号已注销"));
    EXPECT_EQ(prompts.lastToast(), QStringLiteral("该用户账号已注销"));
    page->openUserProfile(0, false, QStringLiteral("该用户账号已注销"));
    EXPECT_EQ(prompts.lastToast(), QStringLiteral("暂时无法查看该用户的个人主页"));
}

// While the bookmark request is out, the like is reported as pending too, so both buttons are held
// by one running action. The like is then dropped and not queued: no request for it exists even
// after the bookmark has finished.
TEST_F(PostDetailPageStateTest, ABookmarkShowsOnlyAfterTheAnswerAndBlocksTheLike)
{
    servePost(postJson(5));
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/posts/5/bookmark"),
        FakeResponse::envelope(Json {{"is_bookmarked", true}}).withDelay(150));
    open();
    auto bookmarking = page->toggleBookmark();
    runUntil([this] { return page->state().postActionBusy; });
    EXPECT_FALSE(post().isBookmarked);
    EXPECT_TRUE(page->state().likePending);
    runTask(page->toggleLike()); // refused while the bookmark runs
    runTask(std::move(bookmarking));
    EXPECT_TRUE(post().isBookmarked);
    EXPECT_FALSE(page->state().postActionBusy);
    EXPECT_TRUE(sent(QStringLiteral("PUT"), QStringLiteral("/api/v1/posts/5/like")).isEmpty());
}

// The refresh starts first but answers after 200, later than the bookmark. Its copy of the post
// says not bookmarked, so taking it would undo the change just shown.
TEST_F(PostDetailPageStateTest, ARefreshThatEndsAfterALocalChangeIsDropped)
{
    int reads = 0;
    net.server.on(QStringLiteral("GET"), postPath(5), [&reads](const RecordedRequest &) {
        ++reads;
        return FakeResponse::envelope(postJson(5, 5, Json {{"title", reads == 1 ? "旧" : "新"}})).withDelay(reads == 1 ? 0 : 200);
    });
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/posts/5/bookmark"), FakeResponse::envelope(Json {{"is_bookmarked", true}}));
    open();
    auto refreshing = page->refresh();
    runTask(page->toggleBookmark());
    runTask(std::move(refreshing));
    EXPECT_TRUE(post().isBookmarked);
    // The old title shows that the late answer is dropped as a whole, not merged around the
    // bookmark flag.
    EXPECT_EQ(post().title, QStringLiteral("旧"));
}

// The like answer carries no count, so the page adds one itself: 10 becomes 11. The unlike is then
// still running when user 88 signs in, and its late answer must not touch the post read for the
// new account.
TEST_F(PostDetailPageStateTest, ALikeShowsTheAnswerAndALateOneOfAnotherSessionIsDropped)
{
    servePost(postJson(5));
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/posts/5/like"),
        FakeResponse::envelope(Json {{"is_liked", true}, {"changed", true}, {"projection_pending", true}}).withDelay(150));
    open();
    auto liking = page->toggleLike();
    runUntil([this] { return page->state().likePending; });
    EXPECT_FALSE(post().isLiked);
    runTask(std::move(liking));
    EXPECT_TRUE(post().isLiked);
    EXPECT_EQ(post().likeCount, 11);
    EXPECT_FALSE(page->state().likePending);

    net.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/posts/5/like"),
        FakeResponse::envelope(Json {{"is_liked", false}, {"changed", true}}).withDelay(200));
    // The post is liked by now, so the same call sends a DELETE.
    auto unliking = page->toggleLike();
    runUntil([this] { return page->state().likePending; });
    signIn(QStringLiteral("88"));
    runTask(std::move(unliking));
    runUntil([this] { return page->state().status == PostDetailSnapshot::Status::loaded && page->state().post; });
    EXPECT_FALSE(post().isLiked) << "the new account's post as read";
    // The 10 is the count as served: neither the 11 of the first account nor its late unlike has
    // left a trace.
    EXPECT_EQ(post().likeCount, 10);
    EXPECT_FALSE(page->state().likePending);
    EXPECT_TRUE(prompts.toasts.isEmpty());
}

} // namespace

// The request goes to creator 9, taken from `creator_id`, although the author's id is 5. The
// answer reports 10 followers with the projection still pending, so the event published for the
// rest of the app says that the creator is followed but leaves the count empty.
TEST_F(PostDetailPageStateTest, AFollowShowsOnlyAfterTheAnswerAndGoesOutWithoutAPendingCount)
{
    servePost(postJson(5, 5, Json {{"creator_id", 9}, {"is_following", false}}));
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/9"),
        FakeResponse::envelope(Json {{"is_following", true}, {"follower_count", 10}, {"projection_pending", true}}).withDelay(150));
    net.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/me/followed-creators/9"),
        FakeResponse::json(200, Json {{"code", 40001}, {"message", "操作太频繁"}}));
    open();
    auto following = page->toggleFollow();
    runUntil([this] { return page->state().followBusy; });
    EXPECT_FALSE(post().isFollowing);
    runTask(std::move(following));
    EXPECT_TRUE(post().isFollowing);
    EXPECT_FALSE(page->state().followBusy);
    const CreatorFollowCoordinatorState &follows = container.read(creatorFollowCoordinatorProvider);
    ASSERT_TRUE(follows.lastEvent);
    EXPECT_EQ(follows.lastEvent->creatorId, 9);
    EXPECT_TRUE(follows.lastEvent->isFollowing);
    EXPECT_FALSE(follows.lastEvent->followerCount) << "a pending projection publishes no count";

    // The post is followed now, so this call sends the DELETE. It is refused by the envelope's
    // code in spite of HTTP 200, and the server's message becomes the toast.
    runTask(page->toggleFollow());
    EXPECT_TRUE(post().isFollowing) << "a refused unfollow changes nothing";
    EXPECT_EQ(prompts.lastToast(), QStringLiteral("操作太频繁"));
}

