/*
 * Runs a detail page state for post 5 against a fake server and checks which requests, toasts,
 * sheets and feed changes follow from bookmarking, liking and deleting. SetUp registers the
 * replies that do not vary, open() adds the post and builds the page, and each test then runs page
 * tasks and reads back what the server and the prompts recorded. A reply has to be registered
 * before the step that asks for it.
 */
#include "viewmodels/post/post_detail_page_state.h"

#include "api/bookmark/bookmark_snapshot_json.h"
#include "viewmodels/discover/discover_providers.h"
#include "viewmodels/discover/discover_view_model.h"
#include "viewmodels/post/post_detail_providers.h"

#include "post_detail_fixture.h"

#include <gtest/gtest.h>

using namespace postdetailtest;
using testsupport::runTask;
using testsupport::runUntil;

namespace {

const QString kWiringGroupsPath = QStringLiteral("/api/v1/me/bookmark-groups");
const QString kWiringStatusPath = QStringLiteral("/api/v1/me/bookmarks/5/status");
const QString kWiringBookmarkPath = QStringLiteral("/api/v1/posts/5/bookmark");

bool listsGroupRow(const QList<PostDetailActionItem> &items)
{
    // An empty list gives false, so a page without action items counts as not offering the row.
    return std::any_of(items.begin(), items.end(),
        [](const PostDetailActionItem &item) { return item.action == PostDetailAction::bookmarkGroup; });
}

// The detail page's links to the bookmark groups and to the discover feed.
class PostDetailWiringTest : public PostDetailFixture {
protected:
    std::unique_ptr<PostDetailPageState> page;
    int groupCount = 0;

    void SetUp() override
    {
        PostDetailFixture::SetUp();
        net.server.on(QStringLiteral("GET"), commentsPath(5), FakeResponse::envelope(pageJson(Json::array())));
        net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/posts/5/view-events"), FakeResponse::envelope(Json::object()));
        // The count is read for each request, not at registration. A test can therefore raise it
        // halfway and the next read sees the new number, where a fixed envelope would keep
        // answering with zero groups.
        net.server.on(QStringLiteral("GET"), kWiringGroupsPath, [this](const RecordedRequest &) {
            return FakeResponse::envelope(testsupport::bookmarkSnapshotJson(groupCount));
        });
        net.server.on(QStringLiteral("GET"), kWiringStatusPath,
            FakeResponse::envelope(Json {{"post_id", "5"}, {"bookmarked", true}, {"group_id", nullptr}}));
        net.server.on(QStringLiteral("PUT"), kWiringBookmarkPath, FakeResponse::envelope(Json {{"is_bookmarked", true}}));
        net.server.on(QStringLiteral("DELETE"), kWiringBookmarkPath, FakeResponse::envelope(Json {{"is_bookmarked", false}}));
    }

    // The page is dropped here, while the container and prompts it was built with still exist.
    void TearDown() override { page.reset(); }

    // The post's reply is registered before the page is built. The wait ends on any status other
    // than loading, so a failed load comes back as well, and the drain then lets queued follow-up
    // work finish.
    void open(Json post = postJson(5))
    {
        net.server.on(QStringLiteral("GET"), postPath(5), FakeResponse::envelope(std::move(post)));
        page = std::make_unique<PostDetailPageState>(container, PostDetailArgs {5, std::nullopt, false}, prompts);
        runUntil([this] { return page->state().status != PostDetailSnapshot::Status::loading; });
        testsupport::drainEvents();
    }

    // Counts from the start of the test, so a check on a single step compares with a number saved
    // before it.
    [[nodiscard]] int groupReads() const { return int(sent(QStringLiteral("GET"), kWiringGroupsPath).size()); }
};

TEST_F(PostDetailWiringTest, ANewBookmarkOffersTheGroupsOnlyWhenThereAreAny)
{
    groupBenefits = true;
    open();
    EXPECT_FALSE(listsGroupRow(page->actionItems())) << "not bookmarked yet";

    runTask(page->toggleBookmark());
    // With no groups to choose from, the new bookmark gives a success toast and no sheet. The row
    // still appears, because the post is now bookmarked and the benefit is on.
    EXPECT_TRUE(prompts.groupSheets.isEmpty());
    EXPECT_EQ(prompts.toasts.last(), qMakePair(QStringLiteral("已加入全部收藏"), PostDetailToastType::success));
    EXPECT_EQ(sent(QStringLiteral("GET"), kWiringStatusPath).size(), 1);
    EXPECT_TRUE(listsGroupRow(page->actionItems()));

    groupCount = 2;
    runTask(page->runAction(PostDetailAction::bookmarkGroup));
    EXPECT_EQ(prompts.groupSheets, QStringList {QStringLiteral("5:-:old")});
    EXPECT_FALSE(page->state().openingBookmarkGroups);

    // Earlier steps have already read the groups, so their number is saved to isolate the one read
    // caused by this second toggle.
    const int reads = groupReads();
    runTask(page->toggleBookmark());
    EXPECT_FALSE(page->state().post->isBookmarked);
    EXPECT_EQ(groupReads(), reads + 1) << "taking the bookmark away reloads the groups";
    EXPECT_EQ(prompts.groupSheets.size(), 1);
    EXPECT_FALSE(listsGroupRow(page->actionItems()));
}

TEST_F(PostDetailWiringTest, GroupsAreLeftAloneWithoutTheBenefitOrWhileTheScreenIsCovered)
{
    open();
    // The benefit has not been switched on yet, so the bookmark succeeds without a group row or a
    // groups request.
    runTask(page->toggleBookmark());
    EXPECT_TRUE(page->state().post->isBookmarked);
    EXPECT_FALSE(listsGroupRow(page->actionItems()));
    EXPECT_EQ(groupReads(), 0);

    // The old page goes first. Invalidating both providers then makes the second open() load the
    // post anew and see the benefit.
    page.reset();
    container.invalidate(postDetailProvider);
    groupBenefits = true;
    container.invalidate(membershipModuleCapabilitiesProvider);
    prompts.current = false;
    // The post arrives bookmarked and the benefit is on, which leaves prompts.current as the one
    // thing holding the groups back. The zero below covers both halves of the test.
    open(postJson(5, 5, Json {{"viewer", Json {{"is_bookmarked", true}}}}));
    runTask(page->runAction(PostDetailAction::bookmarkGroup));
    EXPECT_EQ(groupReads(), 0);
    EXPECT_TRUE(prompts.groupSheets.isEmpty());
}

TEST_F(PostDetailWiringTest, UnreadableGroupsKeepTheBookmarkAndSaySo)
{
    groupBenefits = true;
    net.server.on(QStringLiteral("GET"), kWiringGroupsPath, FakeResponse::json(500, Json {{"code", 50000}, {"message", "x"}}));
    open(postJson(5, 5, Json {{"viewer", Json {{"is_bookmarked", true}}}}));
    runTask(page->openBookmarkGroups());
    EXPECT_EQ(prompts.toasts.last(),
        qMakePair(QStringLiteral("收藏已保留，分组暂时无法读取，请稍后再试"), PostDetailToastType::fromWords));
    // The groups are read before the status, so their failure ends the opening with no status
    // request.
    EXPECT_TRUE(sent(QStringLiteral("GET"), kWiringStatusPath).isEmpty());

    net.server.on(QStringLiteral("GET"), kWiringGroupsPath, FakeResponse::envelope(testsupport::bookmarkSnapshotJson(1)));
    // Now the groups can be read, but "bookmarked" is a string instead of a boolean and "group_id"
    // is absent. The user gets the same message.
    net.server.on(QStringLiteral("GET"), kWiringStatusPath,
        FakeResponse::envelope(Json {{"post_id", "5"}, {"bookmarked", "yes"}}));
    // Cleared so that the toast of the first failure cannot satisfy the next check.
    prompts.toasts.clear();
    runTask(page->openBookmarkGroups());
    EXPECT_EQ(prompts.lastToast(), QStringLiteral("收藏已保留，分组暂时无法读取，请稍后再试")) << "an unreadable status";
    EXPECT_TRUE(prompts.groupSheets.isEmpty());
}

TEST_F(PostDetailWiringTest, TheDiscoverFeedFollowsALikeAndForgetsADeletedPost)
{
    Json feed = pageJson(Json::array({postJson(5, 77)}));
    feed["comment_presentation"] = "v2";
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/feeds/discovery"), FakeResponse::envelope(feed));
    const std::shared_ptr<DiscoverViewModel> discover = container.read(discoverViewModelProvider.notifier());
    // The feed is loaded before the page opens, so it already holds a row for post 5 that the like
    // can change.
    runTask(discover->ensureInitialLoad());
    ASSERT_EQ(discover->state().currentTab().posts.size(), 1);
    EXPECT_FALSE(discover->state().currentTab().posts.front().isLiked);

    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/posts/5/like"),
        FakeResponse::envelope(Json {{"is_liked", true}, {"like_count", 11}, {"changed", true}, {"projection_pending", false}}));
    open(postJson(5, 77));
    runTask(page->toggleLike());
    EXPECT_TRUE(discover->state().currentTab().posts.front().isLiked);
    // The 11 is the like_count of the server's reply, so the feed takes over the count as well as
    // the flag.
    EXPECT_EQ(discover->state().currentTab().posts.front().likeCount, 11);

    net.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v2/me/content/post/5"), FakeResponse::envelope(nullptr));
    runTask(page->deletePost());
    EXPECT_EQ(prompts.closed, QList<bool> {true});
    // The test still holds the old view model, so its address cannot be reused and a different
    // pointer proves a new one was built.
    EXPECT_NE(container.read(discoverViewModelProvider.notifier()), discover) << "the tabs load afresh";
}

} // namespace
