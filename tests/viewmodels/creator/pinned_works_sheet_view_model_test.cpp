/*
 * Follows the sheet for choosing pinned works from its paged candidates to the result it hands
 * back. The fake server gives two overlapping pages, the sheet's store filters and merges them,
 * and the loaded rows are then fed to the selection as ticks. The selection steps build on each
 * other, so changing one of them changes what the later expectations must say.
 */
#include "viewmodels/creator/pinned_works_sheet_view_model.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/feed/feed_post.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The type defaults to creator, so only a row that is meant to be filtered out names another one.
Json post(qint64 id, const char *type = "creator")
{
    return Json { { "id", id }, { "post_type", type }, { "title", "作品" + std::to_string(id) } };
}

class PinnedWorksSheetTest : public ::testing::Test {
protected:
    NetworkClientFixture f;
    ProviderContainer container { { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                                        QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"),
                                        QStringLiteral("7") }),
        networkClientProvider.overrideWithValue(f.client()) } };
};

// Own creator posts only, each once across pages; ticks up to three, unticks, reorders and hands back once.
TEST_F(PinnedWorksSheetTest, CandidatesAndSelection)
{
    // Page one holds 1, 2 and the personal post 3; page two holds 2 again, then 4 and 5. Dropping
    // 3 and the second 2 leaves 1, 2, 4, 5.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/posts"), [](const RecordedRequest &request) {
        if (request.queryValue(QStringLiteral("cursor")) == QStringLiteral("p2"))
            return FakeResponse::envelope(Json { { "items", Json::array({ post(2), post(4), post(5) }) }, { "has_more", false }, { "comment_presentation", "v2" } });
        return FakeResponse::envelope(Json { { "items", Json::array({ post(1), post(2), post(3, "personal") }) },
            { "has_more", true }, { "next_cursor", "p2" }, { "comment_presentation", "v2" } });
    });
    // Work 2 is selected from the start, so only two of the three places are still free.
    PinnedWorksSheetViewModel sheet(
        container, { CreatorFeaturedWork { .postId = 2, .title = QStringLiteral("作品2") } });
    const std::shared_ptr<PagedStore> store = sheet.candidates();
    runUntil([&] { return store->firstPageLoaded() || store->firstPageFailed(); });
    // Rethrows the stored exception only to get its text into the test output; the assertion after
    // it ends the test.
    if (store->firstPageFailed()) {
        try {
            std::rethrow_exception(store->firstPageError());
        } catch (const std::exception &error) {
            ADD_FAILURE() << error.what();
        }
    }
    ASSERT_TRUE(store->firstPageLoaded());
    // The test asks for no further page itself, yet the rows of page p2 are expected once this
    // wait is over.
    runTask(store->moreSettled());
    QList<qint64> ids;
    for (qsizetype row = 0; row < store->count(); ++row)
        ids << pagedItem<FeedPost>(*store, row)->id;
    EXPECT_EQ(ids, (QList<qint64> { 1, 2, 4, 5 })) << "no personal post, no repeat";
    EXPECT_EQ(store->nextCursor(), std::nullopt);

    // Finds a row by its key, the post id as text. The id must belong to a loaded row, since the
    // item is dereferenced without a check.
    const auto candidate = [&](qint64 id) { return *pagedItem<FeedPost>(*store, store->indexOfKey(QString::number(id))); };
    // The selection grows from 2 to 2, 1 and then 2, 1, 4. Ticking 5 would make a fourth, so it is
    // refused with a message and three stay selected.
    sheet.toggle(candidate(1));
    sheet.toggle(candidate(4));
    sheet.toggle(candidate(5));
    EXPECT_EQ(sheet.state().message, QStringLiteral("最多置顶3篇作品"));
    EXPECT_EQ(sheet.state().selected.size(), 3);
    sheet.toggle(candidate(2));
    EXPECT_FALSE(sheet.state().isSelected(2)) << "unticking removes it";
    // From 1, 4 this makes 1, 4, 5. Moving index 0 to index 2 gives 4, 5, 1, and removing 4, which
    // is a post id and not an index, leaves 5, 1.
    sheet.toggle(candidate(5));
    sheet.move(0, 2);
    sheet.remove(4);
    sheet.finish();
    // Comes after the first finish, so neither this tick nor the second finish may alter the
    // result.
    sheet.toggle(candidate(4));
    sheet.finish();
    ASSERT_TRUE(sheet.state().result);
    QList<qint64> handed;
    for (const CreatorFeaturedWork &work : *sheet.state().result)
        handed << work.postId;
    EXPECT_EQ(handed, (QList<qint64> { 5, 1 })) << "the first finish wins";
}

} // namespace
