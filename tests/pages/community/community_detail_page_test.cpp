/*
 * Checks that loading a further page of community posts updates the list in place. A server
 * handler returns one of two overlapping pages depending on the cursor, and the page is driven
 * through its load-more button. Signal spies on the list's model then show which rows were
 * inserted or changed, and that the model was not reset.
 */
#include "pages/community/community_detail_page.h"

#include "components/common/nuvo_list_view.h"
#include "viewmodels/community/community_detail_page_state.h"

#include "viewmodels/post/post_detail_fixture.h"

#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace postdetailtest;
using testsupport::runUntil;

namespace {

// For a given id just the like count can vary, so a post served twice differs in nothing else.
// Post 2, for example, has the title "共读第2章" and author 302 in both pages.
Json communityPagingPost(qint64 id, int likes)
{
    return Json { { "id", id }, { "post_type", "community" }, { "title", "共读第" + std::to_string(id) + "章" },
        { "content", "雨落在旧书店的玻璃上" }, { "like_count", likes },
        { "author", { { "id", 300 + id }, { "display_name", "读者" } } } };
}

class CommunityDetailPagePagingTest : public PostDetailFixture {};

// A further page through "加载更多" adds its rows at the end; of the rows shown before, only the one whose post the
// page brought again with new content is laid out again.
TEST_F(CommunityDetailPagePagingTest, AFurtherPageAppendsItsRowsAndMarksOnlyTheChangedPost)
{
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/communities/5"),
        FakeResponse::envelope(Json { { "id", 5 }, { "name", "雨天读书会" }, { "member_count", 10 }, { "version", 1 },
            { "viewer", { { "is_joined", true }, { "role", "member" }, { "can_post", true } } } }));
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/communities/5/posts"), [](const RecordedRequest &request) {
        // The first request carries no cursor and gets posts 1 to 3; "p2", handed out with that
        // page, selects the second.
        const bool second = request.queryValue(QStringLiteral("cursor")) == std::optional<QString>(QStringLiteral("p2"));
        // Post 2 is in both pages, with 0 likes and then 9. Three rows plus three with one in
        // common make the five expected below.
        Json items = second ? Json::array({ communityPagingPost(2, 9), communityPagingPost(4, 0), communityPagingPost(5, 0) })
                            : Json::array({ communityPagingPost(1, 0), communityPagingPost(2, 0), communityPagingPost(3, 0) });
        Json page { { "items", std::move(items) }, { "has_more", !second }, { "comment_presentation", "v2" } };
        if (!second)
            page["next_cursor"] = "p2";
        return FakeResponse::envelope(page);
    });
    CommunityDetailPage page(container, std::make_unique<CommunityDetailPageState>(container, 5));
    page.resize(390, 844);
    page.show();
    QAbstractItemModel *model = page.postList()->model();
    runUntil([&] { return model->rowCount() == 3 && page.loadMoreButton()->isVisible(); });
    ASSERT_EQ(model->rowCount(), 3);

    // The spies are attached after the first page has settled, so they record just what the
    // further page does.
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    page.loadMoreButton()->click();
    runUntil([&] { return !page.state()->snapshot().loadingMore && model->rowCount() == 5; });
    ASSERT_EQ(model->rowCount(), 5);
    EXPECT_TRUE(reset.isEmpty());
    ASSERT_EQ(inserted.size(), 1);
    // rowsInserted carries the parent, the first and the last row: posts 4 and 5 arrive together
    // as rows 3 to 4.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 3);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 4);
    // Post 2 keeps its place with its latest like count; rows 1 and 3 are not touched.
    QList<int> marked;
    // A dataChanged signal covers a range from its first index to its last, so the range is spread
    // into single rows. A signal spanning rows 0 to 2 would give 0, 1, 2 and fail the comparison.
    for (const QList<QVariant> &call : std::as_const(changed)) {
        for (int row = call.at(0).toModelIndex().row(); row <= call.at(1).toModelIndex().row(); ++row)
            marked.append(row);
    }
    EXPECT_EQ(marked, QList<int> { 1 });
    // Index 1 is post 2, still in its old place but with the newer count.
    EXPECT_EQ(page.state()->snapshot().posts.at(1).likeCount, 9);
    // The second page says that nothing more follows, so the button goes away.
    EXPECT_FALSE(page.loadMoreButton()->isVisible());
}

} // namespace
