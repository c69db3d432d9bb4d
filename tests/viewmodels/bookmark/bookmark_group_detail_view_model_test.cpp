#include "viewmodels/bookmark/bookmark_group_detail_view_model.h"
#include "viewmodels/bookmark/bookmark_screen_fixture.h"


namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

const QString kDetailBookmarksPath = QStringLiteral("/api/v1/me/bookmarks");
const QString kDetailUnavailablePath = QStringLiteral("/api/v1/me/bookmarks/unavailable");

Json detailPost(qint64 id)
{
    return { { "id", id }, { "title", "帖子" + std::to_string(id) }, { "content", "正文" } };
}

Json detailPage(Json items, const char *next)
{
    // Bookmark lists carry the comment presentation the client requires of post lists.
    return { { "items", std::move(items) }, { "has_more", next != nullptr },
        { "next_cursor", next ? Json(next) : Json(nullptr) }, { "comment_presentation", "v2" } };
}

class BookmarkGroupDetailTest : public testsupport::BookmarkScreenFixture {
protected:
    bool failSecondPage = false;

    void SetUp() override
    {
        BookmarkScreenFixture::SetUp();
        // The second page repeats post 2; the unavailable list repeats its item across pages.
        net.server.on(QStringLiteral("GET"), kDetailBookmarksPath, [this](const RecordedRequest &request) {
            if (request.queryValue(QStringLiteral("cursor")) == QStringLiteral("c2")) {
                if (failSecondPage)
                    return FakeResponse::json(500, Json::object());
                return FakeResponse::envelope(detailPage(Json::array({ detailPost(2), detailPost(3) }), nullptr));
            }
            return FakeResponse::envelope(detailPage(Json::array({ detailPost(1), detailPost(2), detailPost(1) }), "c2"));
        });
        net.server.on(QStringLiteral("GET"), kDetailUnavailablePath, [](const RecordedRequest &request) {
            const Json item = { { "unavailable", true }, { "post_id", "9001" }, { "group_id", "g1" } };
            if (request.queryValue(QStringLiteral("cursor")) == QStringLiteral("u2"))
                return FakeResponse::envelope(detailPage(
                    Json::array({ item, { { "unavailable", true }, { "post_id", "9002" }, { "group_id", nullptr } } }), nullptr));
            return FakeResponse::envelope(detailPage(Json::array({ item }), "u2"));
        });
    }

    static QList<qint64> ids(const BookmarkGroupDetailViewModel &model)
    {
        QList<qint64> out;
        for (const FeedPost &post : model.state().posts)
            out.append(post.id);
        return out;
    }
};

TEST_F(BookmarkGroupDetailTest, PagesWithoutRepeatsAndRetriesAFailedPageByButtonOnly)
{
    BookmarkGroupDetailViewModel model(*container, QStringLiteral("g1"));
    testsupport::runUntil([&] { return !model.state().loading && !model.state().unavailableLoading; });
    EXPECT_EQ(ids(model), QList<qint64>({ 1, 2 }));
    ASSERT_EQ(model.state().unavailable.size(), 1);
    EXPECT_EQ(model.title(), QStringLiteral("分组1"));

    failSecondPage = true;
    testsupport::runTask(model.loadMore());
    EXPECT_EQ(model.state().error, QStringLiteral("加载更多失败，可重试"));
    const qsizetype sent = net.server.requests().size();
    model.nearEnd();
    testsupport::drainEvents();
    EXPECT_EQ(net.server.requests().size(), sent);

    failSecondPage = false;
    model.retryError();
    testsupport::runUntil([&] { return !model.state().loadingMore && !model.state().error; });
    EXPECT_EQ(ids(model), QList<qint64>({ 1, 2, 3 }));
    EXPECT_FALSE(model.state().hasMore);

    testsupport::runTask(model.readUnavailable(false));
    ASSERT_EQ(model.state().unavailable.size(), 2);
    EXPECT_EQ(model.state().unavailable[1].postId, QStringLiteral("9002"));
    // Every list request of a custom group names it.
    for (const RecordedRequest &request : net.server.requests()) {
        if (request.path == kDetailBookmarksPath || request.path == kDetailUnavailablePath)
            EXPECT_EQ(request.queryValue(QStringLiteral("group_id")), QStringLiteral("g1")) << request.rawQuery.toStdString();
    }
}

TEST_F(BookmarkGroupDetailTest, SystemViewsAndAGroupThatIsGone)
{
    BookmarkGroupDetailViewModel all(*container, QStringLiteral("all"));
    BookmarkGroupDetailViewModel gone(*container, QStringLiteral("g9"));
    testsupport::runUntil([&] { return !gone.state().loading && controller()->state().snapshot; });
    EXPECT_EQ(all.title(), QStringLiteral("全部收藏"));
    EXPECT_FALSE(all.isCustom());
    EXPECT_FALSE(all.groupMissing());
    EXPECT_EQ(gone.title(), QStringLiteral("收藏分组"));
    EXPECT_TRUE(gone.groupMissing());
}

TEST_F(BookmarkGroupDetailTest, AMoveOfAPostNoLongerBookmarkedReadsTheListsInstead)
{
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/bookmarks/2/status"), [](const RecordedRequest &) {
        return FakeResponse::envelope({ { "post_id", "2" }, { "bookmarked", false }, { "group_id", nullptr } });
    });
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/bookmarks/1/status"), [](const RecordedRequest &) {
        return FakeResponse::envelope({ { "post_id", "1" }, { "bookmarked", true }, { "group_id", "g1" } });
    });
    BookmarkGroupDetailViewModel model(*container, QStringLiteral("g1"));
    testsupport::runUntil([&] { return !model.state().loading; });
    const auto listReads = [this] {
        int count = 0;
        for (const RecordedRequest &request : net.server.requests())
            count += request.path == kDetailBookmarksPath ? 1 : 0;
        return count;
    };
    const int before = listReads();
    const BookmarkMoveDecision stale = testsupport::runTask(model.prepareMove(QStringLiteral("2")));
    EXPECT_EQ(stale.kind, BookmarkMoveDecision::Kind::nothing);
    EXPECT_EQ(listReads(), before + 1);
    const BookmarkMoveDecision open = testsupport::runTask(model.prepareMove(QStringLiteral("1")));
    EXPECT_EQ(open.kind, BookmarkMoveDecision::Kind::openSheet);
    EXPECT_EQ(open.relation.groupId, QStringLiteral("g1"));
}

} // namespace
