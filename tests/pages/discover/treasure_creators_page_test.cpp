/*
 * Drives a TreasureCreatorsPage against scripted HTTP replies and images, and checks what it shows
 * while loading, with content, with no new creators, after a failed load and when a follow
 * succeeds or fails. A test registers its replies, opens the page, then runs the event loop until
 * the wanted view is current, because replies arrive asynchronously. The fixture owns the page and
 * destroys it while the network, container and image loader it uses still exist. Tiles have no
 * widget of their own to click, so tests reach them through a point worked out from the grid's
 * model and delegate.
 */
#include "pages/discover/treasure_creators_page.h"

#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/common/nuvo_list_view.h"
#include "components/creator/creator_discovery_header.h"
#include "components/discover/treasure_creator_grid_delegate.h"
#include "components/discover/treasure_creator_grid_model.h"
#include "components/discover/treasure_weekly_star_card.h"
#include "components/post/post_follow_button.h"
#include "platform/images/scripted_image_loader.h"
#include "routes/app_router.h"
#include "viewmodels/discover/treasure_creators_providers.h"

#include "pages/discover/discover_page_fixture.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace discoverpagetest;
using testsupport::runUntil;
using namespace std::chrono_literals;

namespace {

// The featured and the newest list share this path; only the "featured" query value tells the two
// requests apart.
const QString kTreasurePagePath = QStringLiteral("/api/v1/creators");

// Builds one creator as the API would send it. The id also goes into the display name, so creator
// 1 is "新人1" and can be recognised on screen.
Json treasurePageCreator(qint64 id, qint64 followers = 0, Json extra = Json::object())
{
    Json json { { "id", id }, { "display_name", "新人" + std::to_string(id) }, { "follower_count", followers },
        { "post_count", 3 }, { "intro", "喜欢拍照，也喜欢记录生活里的小事。" } };
    // Keys in extra are assigned last, so they add to the defaults or replace them.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json[it.key()] = it.value();
    return json;
}

class TreasureCreatorsPageTest : public DiscoverPageFixture {
protected:
    // The page goes first, then the loop settles, so work it left pending finishes with the page
    // gone but the fixture's other members still alive.
    void TearDown() override
    {
        page.reset();
        testsupport::runUntilSettled();
    }

    // Registers one handler for both lists, with the same delay for each. Calling it again later
    // in a test swaps the replies, which is how a retry gets a different answer.
    void answer(Json featured, Json newest, int delayMs = 0)
    {
        // The lists are captured by value because the handler runs after answer() has returned.
        net.server.on(QStringLiteral("GET"), kTreasurePagePath, [featured, newest, delayMs](const RecordedRequest &request) {
            const bool isFeatured = request.queryValue(QStringLiteral("featured")) == QStringLiteral("true");
            return FakeResponse::envelope(Json { { "items", isFeatured ? featured : newest } }).withDelay(delayMs);
        });
    }

    // The fixture keeps ownership; the returned pointer is valid until TearDown resets the page.
    // At the default width of 420 the grid has two columns.
    TreasureCreatorsPage *open(QSize size = QSize(420, 860))
    {
        page = std::make_unique<TreasureCreatorsPage>(container.read(treasureCreatorsViewModelProvider.notifier()), nullptr);
        // The loader is attached before the page is shown, so images come from the scripted set.
        ImageLoaderScope::attach(page.get(), &images);
        page->resize(size);
        page->show();
        return page.get();
    }

    // The centre of a creator's tile, or of its follow button, in the grid's viewport.
    QPoint tilePoint(qint64 creatorId, bool followButton) const
    {
        // The creator must be in the grid: for any other id the row is -1, and no tile rectangle
        // can be derived from it.
        const auto [row, column] = page->gridModel()->positionOf(creatorId);
        const QRect rowRect = page->grid()->visualRect(page->gridModel()->index(row));
        const QRect cell = page->gridDelegate()->cellRect(rowRect, column);
        const CreatorSummary creator = page->gridModel()->rowCreators(row).at(column);
        // The layout is computed from the cell's width and is relative to the cell, so the cell's
        // top left corner is added to get a viewport point.
        const TreasureCreatorGridDelegate::TileLayout layout
            = TreasureCreatorGridDelegate::tileLayout(creator, cell.width());
        return cell.topLeft() + (followButton ? layout.follow.center() : layout.stats.center());
    }

    // Declared before the page, so it is destroyed after it: members go in reverse order of
    // declaration.
    ScriptedImageLoader images;
    std::unique_ptr<TreasureCreatorsPage> page;
};

TEST_F(TreasureCreatorsPageTest, ASpinnerWhileLoadingThenTheStarAndTheGridWithoutTheStar)
{
    const QString imageBase = QStringLiteral("https://img.example.com/");
    for (const auto &[file, colour] : { std::pair { "star.png", QColor(0xf2, 0xc0, 0x7a) }, std::pair { "tile.png", QColor(0x8e, 0xc5, 0xa4) },
             std::pair { "face.png", QColor(0x9a, 0xb4, 0xe8) } }) {
        QImage image(QSize(600, 500), QImage::Format_ARGB32);
        image.fill(colour);
        // Images are keyed by their full URL, which has to match the cover_url and avatar_url
        // strings in the replies below.
        images.images.insert(imageBase + QLatin1String(file), image);
    }
    // Creator 1 is the star and also appears among the six newest, so the grid should keep five of
    // them: 2 to 6.
    answer(Json::array({ treasurePageCreator(1, 20000,
               Json { { "cover_url", "https://img.example.com/star.png" }, { "avatar_url", "https://img.example.com/face.png" } }) }),
        Json::array({ treasurePageCreator(2, 9999, Json { { "main_interests", Json::array({ Json { { "name", "摄影" } } }) },
                          { "cover_url", "https://img.example.com/tile.png" }, { "avatar_url", "https://img.example.com/face.png" } }),
            treasurePageCreator(1), treasurePageCreator(3), treasurePageCreator(4), treasurePageCreator(5),
            treasurePageCreator(6) }),
        300);
    open();
    // The replies are held back for 300 ms, so directly after open() the loading view can still be
    // observed.
    EXPECT_EQ(page->currentView(), page->loadingView());
    EXPECT_EQ(page->header()->title(), QStringLiteral("寻找宝藏 ✨"));
    EXPECT_EQ(page->header()->subtitle(), QStringLiteral("发现下一个创作之星"));
    runUntil([&] { return page->currentView() == page->contentView(); });

    EXPECT_TRUE(page->starCard()->isVisible());
    EXPECT_EQ(page->starCard()->nameText(), QStringLiteral("新人1"));
    EXPECT_FALSE(page->emptyLabel()->isVisible());
    // Five creators in two columns: the third row holds one tile and an empty cell.
    EXPECT_EQ(page->gridModel()->columns(), 2);
    EXPECT_EQ(page->gridModel()->rowCount(), 3);
    EXPECT_EQ(page->gridModel()->rowCreators(2).size(), 1);
    // Row -1 means not in the grid: the star was taken out of the newest list.
    EXPECT_EQ(page->gridModel()->positionOf(1).first, -1);
    // The first tile is creator 2, so the server's order is kept. 9999 is still written out in
    // full.
    EXPECT_EQ(TreasureCreatorGridDelegate::statsText(page->gridModel()->rowCreators(0).at(0)),
        QStringLiteral("粉丝 9999  ·  作品 3"));
    saveDiscoverShot(page.get(), QStringLiteral("discover-treasure-creators"));

    // At 340 px the grid has one column.
    page->resize(340, 860);
    // Column count is read after pending events have run, so that the resize has taken effect. One
    // column then gives five rows for the same five creators.
    testsupport::drainEvents();
    EXPECT_EQ(page->gridModel()->columns(), 1);
    EXPECT_EQ(page->gridModel()->rowCount(), 5);
}

TEST_F(TreasureCreatorsPageTest, AnEmptyNewCreatorListSaysSoUnderTheHeadingBelowTheStar)
{
    // The newest list is not empty as sent, but its one creator is the star. Once that is removed
    // nothing is left, and the empty text must show.
    answer(Json::array({ treasurePageCreator(1) }), Json::array({ treasurePageCreator(1) }));
    open();
    runUntil([&] { return page->currentView() == page->contentView(); });
    EXPECT_TRUE(page->starCard()->isVisible());
    EXPECT_TRUE(page->emptyLabel()->isVisible());
    EXPECT_EQ(page->emptyLabel()->text(), QStringLiteral("暂时还没有新创作者，稍后再来看看吧"));
    EXPECT_EQ(page->gridModel()->rowCount(), 0);
}

TEST_F(TreasureCreatorsPageTest, AFailedLoadShowsOnlyTheReloadButtonWhichLoadsAgain)
{
    net.server.on(QStringLiteral("GET"), kTreasurePagePath, FakeResponse::json(500, Json { { "code", 50000 } }));
    open();
    runUntil([&] { return page->currentView() == page->failureView(); });
    EXPECT_EQ(page->reloadButton()->text(), QStringLiteral("重新加载"));
    // Any label in the failure view must be blank, so the button is the only text a user sees
    // there.
    for (QLabel *label : page->failureView()->findChildren<QLabel *>())
        EXPECT_TRUE(label->text().isEmpty()) << label->text().toStdString();

    // The working replies replace the failing handler before the click. With no featured creator
    // the star card stays hidden while the grid still fills.
    answer(Json::array(), Json::array({ treasurePageCreator(2) }));
    QTest::mouseClick(page->reloadButton(), Qt::LeftButton);
    runUntil([&] { return page->currentView() == page->contentView(); });
    EXPECT_FALSE(page->starCard()->isVisible());
    EXPECT_EQ(page->gridModel()->creators().size(), 1);
}

TEST_F(TreasureCreatorsPageTest, TheFollowButtonOfATileFollowsAndTheStarCardFollowsToo)
{
    answer(Json::array({ treasurePageCreator(1, 5) }), Json::array({ treasurePageCreator(2, 0) }));
    // The reply claims 50 followers, yet the tile is expected to show 1: the count is the shown 0
    // plus the new follow, not the server's number.
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/2"),
        FakeResponse::envelope(Json { { "is_following", true }, { "follower_count", 50 }, { "changed", true } }));
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/1"),
        FakeResponse::envelope(Json { { "is_following", true }, { "changed", true } }));
    open();
    runUntil([&] { return page->currentView() == page->contentView(); });
    // The grid must be laid out before tilePoint() reads its rectangles.
    testsupport::drainEvents();

    // A click on the tile's text does not follow; one on its button does.
    page->clickGridAt(tilePoint(2, false));
    // Settling first gives an unwanted request time to be recorded; checking for zero at once
    // could pass too early.
    testsupport::runUntilSettled();
    EXPECT_EQ(sent(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/2")), 0);
    page->clickGridAt(tilePoint(2, true));
    // Index 0 is creator 2, the only one in the newest list.
    runUntil([&] { return page->gridModel()->creators().at(0).isFollowing; });
    EXPECT_EQ(page->gridModel()->creators().at(0).followerCount, 1);

    QTest::mouseClick(page->starCard()->followButton(), Qt::LeftButton);
    runUntil([&] { return page->starCard()->followButton()->isFollowing(); });
    EXPECT_EQ(sent(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/1")), 1);
}

// A follow the server does not take, on a tile or on the star card, says so and leaves the creator as shown.
TEST_F(TreasureCreatorsPageTest, AFailedFollowSaysItFailedAndLeavesTheCreatorAsShown)
{
    // The counts 5 and 7 differ from zero, so a follow that wrongly raised or reset the tile's
    // count would show.
    answer(Json::array({ treasurePageCreator(1, 5) }), Json::array({ treasurePageCreator(2, 7) }));
    for (const QString &id : { QStringLiteral("1"), QStringLiteral("2") }) {
        net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/") + id,
            FakeResponse::json(503, Json { { "code", 50300 }, { "message", "服务暂不可用" } }));
    }
    open();
    runUntil([&] { return page->currentView() == page->contentView(); });
    testsupport::drainEvents();
    // There may be no toast yet, so the pointer is checked before its message is compared.
    const auto toastSays = [] {
        NuvoToastMessage *toast = NuvoToast::current();
        return toast && toast->message() == TreasureCreatorsPage::kFollowFailedText;
    };

    page->clickGridAt(tilePoint(2, true));
    runUntil(toastSays);
    // The checks that nothing changed wait until all work has settled, so a late update would
    // still be caught.
    testsupport::runUntilSettled();
    EXPECT_FALSE(page->gridModel()->creators().at(0).isFollowing);
    EXPECT_EQ(page->gridModel()->creators().at(0).followerCount, 7);

    // The star card's follow shows a toast of its own in place of the first.
    const QPointer<NuvoToastMessage> first(NuvoToast::current());
    QTest::mouseClick(page->starCard()->followButton(), Qt::LeftButton);
    // Both toasts carry the same text, so the message alone cannot tell them apart. The QPointer
    // turns null when the first toast is deleted, which proves that the one now current is new.
    runUntil([&] { return !first && toastSays(); });
    testsupport::runUntilSettled();
    EXPECT_FALSE(page->starCard()->followButton()->isFollowing());
    // One click makes one PUT, even when it fails with 503.
    EXPECT_EQ(sent(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/1")), 1);
}

} // namespace
