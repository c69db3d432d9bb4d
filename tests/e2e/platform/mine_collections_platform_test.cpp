// The collection pages of the mine tab in the real app against the local platform: 漫漫 opens her followed
// creators, her posts (scrolled to the second page, one opened, then refreshed), her chat groups, her communities
// and the favourites from the mine page, and the comments notice by its address.
#include "e2e/platform/mine_journey.h"

#include "components/common/nuvo_list_view.h"
#include "components/mine/mine_collection_cards.h"
#include "components/mine/mine_collection_empty_state.h"
#include "components/mine/paged_collection_model.h"
#include "components/mine/paged_collection_view.h"
#include "pages/bookmark/bookmark_group_detail_page.h"
#include "pages/bookmark/bookmark_groups_page.h"
#include "pages/messages/chat_group_collection_body.h"
#include "pages/mine/mine_collection_page.h"
#include "pages/post/post_detail_page.h"
#include "stores/paging/paged_collection.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/mine/mine_collections.h"
#include "viewmodels/post/post_list_actions.h"

#include <QPushButton>
#include <QScrollBar>

#include <exception>
#include <optional>
#include <string>

namespace e2e {
namespace {

using namespace std::chrono_literals;

const QString kCollectionsPhone = QStringLiteral("13800000003"); // 漫漫: 23 posts (one in the reading circle), one followed creator

class MineCollectionsPlatformJourneyTest : public MineJourneyTest {
protected:
    // From the mine page, the quick entry of that index until its collection page shows.
    MineCollectionPage *openEntry(int index, const QString &location)
    {
        openMineTab();
        tapUntilAt(QStringLiteral("mine-quick-action-%1").arg(index), location);
        waitFor([&] { return currentPage<MineCollectionPage>() && currentPage<MineCollectionPage>()->isVisible(); });
        // The push has come to rest.
        waitFor([&] { return currentPage<MineCollectionPage>()->mapTo(window.get(), QPoint()).x() == 0; });
        return currentPage<MineCollectionPage>();
    }

    void back()
    {
        router()->back();
        waitFor([&] { return router()->currentLocation() == QStringLiteral("/mine"); });
    }

    static bool rested(const PagedCollectionView *view)
    {
        const PagedCollectionState &state = view->collection().state();
        return !state.loading && !state.refreshing && !state.loadingMore;
    }

    // Why the collection's last load failed, or nothing.
    static std::optional<std::string> collectionFailure(const PagedCollectionView *view)
    {
        const std::exception_ptr error = view->collection().state().error;
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &failure) {
            return std::string(failure.what());
        } catch (...) {
        }
        return std::string("(no message)");
    }

    // Waits until a load of the collection has ended well: the first one, or one started after generation `after`.
    // A load the local platform of a loaded machine did not answer in time fails as it should (the error page
    // without rows, or the rows it had under "刷新失败，点击重试"); a user taps the retry then, and so does this,
    // saying why in the output, so that what the rows show afterwards is the answer of a load that came.
    void waitForLoaded(PagedCollectionView *view, std::optional<quint64> after = std::nullopt)
    {
        waitFor([&] {
            if ((after && view->collection().generation() <= *after) || !rested(view))
                return false;
            const std::optional<std::string> failure = collectionFailure(view);
            if (!failure)
                return true;
            auto *refreshFailed = view->findChild<QPushButton *>(QStringLiteral("collection-refresh-failed"));
            QPushButton *retry = view->shownState() == view->errorState() ? view->errorState()->retryButton()
                : refreshFailed && refreshFailed->isVisible()                ? refreshFailed
                                                                             : nullptr;
            if (!retry)
                return false;
            qWarning("the collection's load failed (%s); tapped its retry", failure->c_str());
            after = view->collection().generation();
            QTest::mouseClick(retry, Qt::LeftButton);
            return false;
        });
    }

    // Clicks the middle of a shown row of the list until the condition holds: a click within the double-tap
    // guard's interval of the last push is absorbed, so it is clicked again a while later.
    void clickRowUntil(NuvoListView *list, int row, const std::function<bool()> &condition)
    {
        QElapsedTimer sinceClick;
        waitFor([&] {
            if (condition())
                return true;
            if (!sinceClick.isValid() || sinceClick.hasExpired(3000)) {
                const QRect rect = list->visualRect(list->model()->index(row, 0));
                // Near the row's top: its author line, clear of the image block and the counts.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.center().x(), rect.top() + 20));
                sinceClick.start();
            }
            return false;
        });
    }
};

TEST_F(MineCollectionsPlatformJourneyTest, OpensEveryCollectionPagesPostsAndRefreshes)
{
    start();
    signInToHome(kCollectionsPhone, kSamplePassword);

    // "我的关注": the one creator she follows; a tap opens the creator's page.
    MineCollectionPage *page = openEntry(0, QStringLiteral("/mine/followed-creators"));
    EXPECT_EQ(page->title(), QStringLiteral("我的关注"));
    waitFor([&] { return page->shownCollection() != nullptr; });
    waitForLoaded(page->shownCollection());
    EXPECT_EQ(page->shownCollection()->model()->rowCount(), 1);
    screenshot(QStringLiteral("mine-followed-creators"));
    clickRowUntil(page->shownCollection()->list(), 0,
        [&] { return router()->currentLocation().startsWith(QStringLiteral("/creators/")); });
    router()->back();
    waitFor([&] { return router()->currentLocation() == QStringLiteral("/mine/followed-creators"); });
    back();

    // "我的动态": the first page of 20, the second page once scrolled to the end, a post opened and the refresh.
    page = openEntry(1, QStringLiteral("/mine/posts"));
    waitFor([&] { return page->shownCollection() != nullptr; });
    PagedCollectionView *posts = page->shownCollection();
    waitForLoaded(posts);
    EXPECT_EQ(posts->model()->rowCount(), 20);
    EXPECT_TRUE(posts->hasMore());
    screenshot(QStringLiteral("mine-posts"));
    // The heart under the first post likes it once the server answered, and takes the like back.
    auto *card = posts->findChild<MinePostCardDelegate *>();
    ASSERT_TRUE(card && card->actions());
    const FeedPost first = posts->model()->index(0, 0).data(PagedCollectionModel::ItemRole).value<FeedPost>();
    // The first card inside its row: the list's margin at the sides and above it, the gap to the next card below.
    const QRect firstRow = posts->list()->visualRect(posts->model()->index(0, 0)).adjusted(16, 16, -16, -12);
    std::optional<QPoint> heart;
    int low = -1;
    for (int y = firstRow.bottom(); y > firstRow.top() && !heart; --y) {
        const bool onHeart = card->hitAt(firstRow, first, QPoint(firstRow.left() + 24, y)) == MinePostCardDelegate::Hit::like;
        if (onHeart && low < 0)
            low = y;
        else if (!onHeart && low >= 0)
            heart = QPoint(firstRow.left() + 24, (low + y) / 2);
    }
    ASSERT_TRUE(heart);
    const bool likedBefore = card->actions()->shown(first).isLiked;
    QTest::mouseClick(posts->list()->viewport(), Qt::LeftButton, Qt::NoModifier, *heart);
    waitFor([&] { return card->actions()->shown(first).isLiked != likedBefore && !card->actions()->isLikePending(first.id); });
    EXPECT_EQ(card->actions()->shown(first).likeCount, first.likeCount + (likedBefore ? -1 : 1));
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/mine/posts"));
    QTest::mouseClick(posts->list()->viewport(), Qt::LeftButton, Qt::NoModifier, *heart);
    waitFor([&] { return card->actions()->shown(first).isLiked == likedBefore && !card->actions()->isLikePending(first.id); });
    waitFor([&] {
        QScrollBar *bar = posts->list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        return rested(posts) && posts->model()->rowCount() == 23;
    });
    EXPECT_FALSE(posts->hasMore());
    // Back at the top, where the first post is: a list left at its end would, once the refresh has taken it back
    // to the first page, be near its end again and rightly load the second page once more.
    posts->list()->scrollToTop();
    waitFor([&] { return posts->list()->verticalScrollBar()->value() == 0; });
    clickRowUntil(posts->list(), 0, [&] { return currentPage<PostDetailPage>() && currentPage<PostDetailPage>()->isVisible(); });
    router()->back();
    waitFor([&] { return router()->currentLocation() == QStringLiteral("/mine/posts"); });
    const quint64 before = posts->collection().generation();
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    waitForLoaded(posts, before);
    // The refresh keeps the rows and reads the first page again.
    EXPECT_EQ(posts->model()->rowCount(), 20) << "pages open: " << posts->collection().store().cursors().size();
    back();

    // "我的社群": her joined chat groups.
    page = openEntry(2, QStringLiteral("/mine/groups"));
    auto *groups = page->findChild<ChatGroupCollectionBody *>();
    ASSERT_TRUE(groups);
    waitForLoaded(groups->collectionView());
    EXPECT_EQ(groups->collectionView()->model()->rowCount(), 2);
    back();

    // "我的社区": the communities she joined, under "我加入的".
    page = openEntry(3, QStringLiteral("/mine/circles"));
    waitFor([&] { return !page->communities()->state().loading; });
    EXPECT_TRUE(page->communities()->state().created.isEmpty());
    EXPECT_EQ(page->communities()->state().shownJoined().size(), 5);
    screenshot(QStringLiteral("mine-circles"));
    back();

    // "收藏夹": without the membership module, every bookmark.
    openMineTab();
    tapUntilAt(QStringLiteral("mine-quick-action-4"), QStringLiteral("/mine/favorites"));
    waitFor([&] {
        QWidget *shown = router()->currentPage();
        return shown && (shown->findChild<BookmarkGroupDetailPage *>() || shown->findChild<BookmarkGroupsPage *>());
    });
    back();

    // "我的评论": the notice, without a request.
    router()->go(QStringLiteral("/mine/comments"));
    waitFor([&] { return currentPage<MineCollectionPage>() && currentPage<MineCollectionPage>()->isVisible(); });
    auto *notice = currentPage<MineCollectionPage>()->findChild<MineCollectionEmptyState *>(
        QStringLiteral("mine-collection-placeholder"));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->title(), QStringLiteral("还没有发表评论"));
}

} // namespace
} // namespace e2e
