/*
 * Checks how the grid controller turns a post's feed data and the media endpoint's answers into
 * tiles, columns, labels and status text, and how it opens the album. A block put on screen holds
 * its post in the loader, which sends a batch once the fake clock advances. The fake repository
 * keeps that call open until the test completes or fails it, and the result shows in state() after
 * pending work has settled. Loader, clock and repository are shared by the blocks of one test.
 */
#include "api/client/api_exception.h"
#include "api/media/fake_post_media_repository.h"
#include "api/media/post_media_loader.h"
#include "async/fire_and_forget.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "viewmodels/post/post_media_grid_controller.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace testsupport;

namespace {

QStringList postGridAssets(int count)
{
    QStringList assets;
    for (int i = 0; i < count; ++i)
        assets.append(QStringLiteral("https://cdn.example/feed/%1.png").arg(i));
    return assets;
}

class PostMediaGridControllerTest : public ::testing::Test {
protected:
    std::shared_ptr<FakePostMediaRepository> repository = std::make_shared<FakePostMediaRepository>();
    FakeClock clock;
    // Built from the repository and the clock, so it has to be declared after both: members are
    // initialised in the order of declaration.
    std::shared_ptr<PostMediaLoader> loader = std::make_shared<PostMediaLoader>(repository, clock);
    SessionIdentity identity { 1, QStringLiteral("u1") };
    QStringList toasts;
    QList<PostAlbumArgs> albums;
    // Created anew each time the album is shown. Completing it plays the user closing the album,
    // so it may be touched only after an album has opened.
    std::optional<Completer<void>> albumClosed;

    // Returns a block that has its loader but is not on screen, so nothing is requested until
    // setOnScreen(true). The environment's callbacks read the members of the test when called, and
    // the controller must not outlive the test object.
    std::unique_ptr<PostMediaGridController> grid(PostMediaGridContent content)
    {
        PostMediaGridEnvironment environment;
        environment.sessionIdentity = [this] { return identity; };
        environment.repository = [this] { return std::static_pointer_cast<PostMediaRepository>(repository); };
        environment.showAlbum = [this](PostAlbumArgs args) -> QCoro::Task<void> {
            albums.append(args);
            albumClosed.emplace();
            auto closing = albumClosed->future();
            co_await std::move(closing);
        };
        environment.showToast = [this](const QString &message) { toasts.append(message); };
        auto controller = std::make_unique<PostMediaGridController>(std::move(content), std::move(environment));
        controller->setLoader(loader);
        return controller;
    }

    // The number of feed addresses and the total are separate: a feed may carry two addresses for
    // twelve images, and nullopt means that the total is unknown.
    static PostMediaGridContent content(qint64 postId, int assets, std::optional<int> assetCount)
    {
        PostMediaGridContent c;
        c.postId = postId;
        c.assets = postGridAssets(assets);
        c.assetCount = assetCount;
        return c;
    }

    // Lets the batch leave and answers it.
    void answer(const QList<PostMediaSet> &sets)
    {
        // Queued posts leave once 16 ms have passed on the fake clock; without this step there may
        // be no call to answer. The newest call is the one completed. A failed assertion leaves
        // only this helper, and the test itself goes on.
        clock.advance(16ms);
        ASSERT_FALSE(repository->calls.isEmpty());
        repository->calls.back().answer.complete(sets);
        testsupport::runUntilSettled();
    }
};

TEST_F(PostMediaGridControllerTest, TileCountsChooseColumnsAndAtMostNineTilesShow)
{
    // Up to three tiles share one row. Four form a two by two square instead of leaving one alone
    // below three, and from five on there are three columns.
    const QList<QPair<int, int>> columns
        = { { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 2 }, { 5, 3 }, { 6, 3 }, { 7, 3 }, { 8, 3 }, { 9, 3 } };
    for (const auto &[tiles, expected] : columns) {
        SCOPED_TRACE(tiles);
        EXPECT_EQ(PostMediaGridView::columnsFor(tiles), expected);
    }

    // The feed gives two addresses but a total of twelve. The view stops at nine tiles, while the
    // spoken label still names all twelve.
    auto block = grid(content(3, 2, 12));
    block->setOnScreen(true);
    answer({ FakePostMediaRepository::setFor(3, 12) });
    const PostMediaGridView &view = block->state();
    ASSERT_EQ(view.kind, PostMediaGridView::Kind::Tiles);
    EXPECT_EQ(view.tileCount(), 9);
    EXPECT_EQ(view.columns, 3);
    EXPECT_EQ(view.tiles.front().accessibleLabel, QStringLiteral("查看第1张图片，共12张"));
    EXPECT_EQ(view.tiles.front().address, QStringLiteral("https://cdn.example/t/a3-0.png"));
    EXPECT_EQ(view.tiles.front().fallbackAddress, QStringLiteral("https://cdn.example/d/a3-0.png"));
    EXPECT_FALSE(view.tiles.front().contain);
    EXPECT_FALSE(view.statusText);

    // Square tiles 4 apart: three columns in 308 px are 100 px each.
    const QList<QRectF> rects = view.tileRects(308);
    EXPECT_EQ(rects.at(1), QRectF(104, 0, 100, 100));
    EXPECT_EQ(rects.at(3), QRectF(0, 104, 100, 100));
    // Nine tiles make three rows: 3 * 100 for the tiles plus 2 * 4 for the gaps is 308.
    EXPECT_EQ(view.tileAreaHeight(308), 308);
}

TEST_F(PostMediaGridControllerTest, APostWithoutImagesNeverAsksAndAnUnknownCountAlwaysDoes)
{
    // A total of zero is taken as an answer: the block shows nothing and does not hold its post
    // even when on screen.
    auto empty = grid(content(1, 0, 0));
    empty->setOnScreen(true);
    EXPECT_EQ(empty->state().kind, PostMediaGridView::Kind::Nothing);
    EXPECT_EQ(loader->holderCount(1), 0);

    // Here the feed has no addresses either, but the total is unknown, so the loader has to be
    // asked. Meanwhile the status text is shown and cannot be tapped.
    auto unknown = grid(content(2, 0, std::nullopt));
    unknown->setOnScreen(true);
    EXPECT_EQ(loader->holderCount(2), 1);
    EXPECT_TRUE(unknown->state().loading);
    EXPECT_EQ(unknown->state().statusText, QStringLiteral("图片加载中…"));
    EXPECT_FALSE(unknown->state().statusEnabled);
}

TEST_F(PostMediaGridControllerTest, OnlyABlockOnScreenHoldsItsPostAndOneBackWithinAMinuteUsesTheCache)
{
    // Four placeholders come from the total of 4, not from the three addresses, so the layout
    // already has its final number of tiles.
    auto block = grid(content(5, 3, 4));
    // Built but never on screen: placeholders for the feed's count, no request.
    EXPECT_EQ(block->state().tileCount(), 4);
    EXPECT_TRUE(block->state().loading);
    for (const PostMediaGridTile &tile : block->state().tiles)
        EXPECT_TRUE(tile.address.isEmpty());
    // Far more than the 16 ms a batch waits, so an empty call list means that nothing was queued.
    clock.advance(100ms);
    EXPECT_TRUE(repository->calls.isEmpty());

    block->setOnScreen(true);
    EXPECT_EQ(loader->holderCount(5), 1);
    answer({ FakePostMediaRepository::setFor(5, 4) });
    EXPECT_EQ(block->state().tileCount(), 4);
    EXPECT_FALSE(block->state().tiles.front().address.isEmpty());

    // Leaving the screen gives up the hold and empties the tile addresses, but keeps the number of
    // tiles so that the layout does not jump.
    block->setOnScreen(false);
    EXPECT_EQ(loader->holderCount(5), 0);
    // The last result stays, the tiles show placeholders.
    EXPECT_EQ(block->state().tileCount(), 4);
    EXPECT_TRUE(block->state().tiles.front().address.isEmpty());

    clock.advance(30s);
    block->setOnScreen(true);
    testsupport::runUntilSettled();
    // Gives a batch the time to leave, so the single call counted next shows that the result came
    // from the cache and not that a request was still waiting.
    clock.advance(16ms);
    EXPECT_EQ(repository->calls.size(), 1);
    EXPECT_FALSE(block->state().tiles.front().address.isEmpty());
}

TEST_F(PostMediaGridControllerTest, AMissingEndpointShowsTheFeedAddressesUntilTheUserRetries)
{
    auto block = grid(content(8, 3, 5));
    block->setOnScreen(true);
    clock.advance(16ms);
    // The 404 is the HTTP status. It marks the endpoint as missing, which leads to the
    // compatibility display instead of an ordinary load error.
    repository->calls.back().answer.fail(ApiException(ApiExceptionType::unknown, QStringLiteral("x"), {}, {}, 404));
    testsupport::runUntilSettled();
    const PostMediaGridView &view = block->state();
    // The feed has three addresses and the total is five, yet the fallback shows two tiles; the
    // status text names the five.
    ASSERT_EQ(view.tileCount(), 2);
    EXPECT_EQ(view.tiles.at(1).address, QStringLiteral("https://cdn.example/feed/1.png"));
    EXPECT_EQ(view.statusText, QStringLiteral("兼容显示 · 共5张，点击重试"));
    EXPECT_TRUE(view.statusEnabled);

    block->retry();
    // Retrying has to leave compatibility mode, or the endpoint would not be asked again. The hold
    // is renewed, not added to, so the count stays at one.
    EXPECT_FALSE(loader->compatibilityMode());
    EXPECT_EQ(loader->holderCount(8), 1);
    answer({ FakePostMediaRepository::setFor(8, 5) });
    EXPECT_EQ(block->state().tileCount(), 5);
    EXPECT_FALSE(block->state().statusText);
}

TEST_F(PostMediaGridControllerTest, FailuresChooseBetweenFallbackStatusOnlyAndTheUnavailableButton)
{
    struct Case {
        const char *name;
        ApiException error;
        PostMediaGridView::Kind kind;
        int tiles;
    };
    // No connection and a 502 fall back to two feed images. A business error keeps the Tiles kind
    // with no tiles, leaving only the status text. A 403 replaces the grid with the unavailable
    // button.
    const QList<Case> cases = {
        { "connection", ApiException(ApiExceptionType::connection, QStringLiteral("x")), PostMediaGridView::Kind::Tiles,
            2 },
        { "server", ApiException(ApiExceptionType::server, QStringLiteral("x"), {}, {}, 502),
            PostMediaGridView::Kind::Tiles, 2 },
        { "business", ApiException(ApiExceptionType::business, QStringLiteral("x"), 40001),
            PostMediaGridView::Kind::Tiles, 0 },
        { "forbidden", ApiException(ApiExceptionType::unknown, QStringLiteral("x"), {}, {}, 403),
            PostMediaGridView::Kind::Unavailable, 0 },
    };
    qint64 postId = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case takes a new post, starting at 101, so that no result or hold left in the
        // shared loader by an earlier case can affect it.
        auto block = grid(content(++postId, 3, 3));
        block->setOnScreen(true);
        clock.advance(16ms);
        repository->calls.back().answer.fail(c.error);
        testsupport::runUntilSettled();
        EXPECT_EQ(block->state().kind, c.kind);
        EXPECT_EQ(block->state().tileCount(), c.tiles);
        if (c.kind == PostMediaGridView::Kind::Tiles)
            EXPECT_EQ(block->state().statusText, QStringLiteral("图片未完整加载 · 共3张，点击重试"));
    }
}

TEST_F(PostMediaGridControllerTest, SetsThatCannotBeSeenRenderNothingAndIncompleteOnesSayWhatIsMissing)
{
    // Apart from its id the set keeps its default values, and that renders nothing, although the
    // feed promised one image.
    PostMediaSet hidden;
    hidden.postId = 20;
    auto refused = grid(content(20, 1, 1));
    refused->setOnScreen(true);
    answer({ hidden });
    EXPECT_EQ(refused->state().kind, PostMediaGridView::Kind::Nothing);

    // Two images arrive out of six and the set is marked incomplete. Both are shown, and label and
    // status take the total of six from the set.
    PostMediaSet partial = FakePostMediaRepository::setFor(21, 2);
    partial.complete = false;
    partial.imageTotal = 6;
    auto incomplete = grid(content(21, 1, 6));
    incomplete->setOnScreen(true);
    answer({ partial });
    EXPECT_EQ(incomplete->state().tileCount(), 2);
    EXPECT_EQ(incomplete->state().tiles.front().accessibleLabel, QStringLiteral("查看第1张图片，共6张"));
    EXPECT_EQ(incomplete->state().statusText, QStringLiteral("图片未完整加载 · 共6张，点击重试"));
}

TEST_F(PostMediaGridControllerTest, ALoneAdaptiveImageTakesItsMeasuredAspectWithinLimits)
{
    // Only a single image with this flag follows its own proportions; maxWidth then limits how
    // wide it gets.
    PostMediaGridContent c = content(30, 1, 1);
    c.adaptiveSingleImage = true;
    c.maxWidth = 240;
    auto block = grid(c);
    block->setOnScreen(true);
    answer({ FakePostMediaRepository::setFor(30) });
    const QString address = QStringLiteral("https://cdn.example/p/a30-0.png");
    ASSERT_EQ(block->state().tiles.front().address, address);
    EXPECT_TRUE(block->state().tiles.front().contain);
    EXPECT_DOUBLE_EQ(block->state().singleAspect, 16.0 / 9.0);
    // The 390 available are cut to the maximum of 240. Nothing has been measured yet, so 16:9
    // applies and the height is 240 / (16 / 9) = 135.
    EXPECT_EQ(block->state().tileRects(390).front(), QRectF(0, 0, 240, 240 / (16.0 / 9.0)));

    // The epoch names the current binding. It is taken now so that it can be passed again after
    // the content has changed.
    const quint64 epoch = block->bindingEpoch();
    block->reportNaturalSize(address, QSize(400, 1000), epoch);
    // 400 / 1000 is 0.4 and is raised to the lower limit of 0.75. Next, 3000 / 1000 is 3 and is
    // cut to 16:9, about 1.78. Finally 0.9 lies between the limits and is kept.
    EXPECT_DOUBLE_EQ(block->state().singleAspect, 0.75);
    block->reportNaturalSize(address, QSize(3000, 1000), epoch);
    EXPECT_DOUBLE_EQ(block->state().singleAspect, 16.0 / 9.0);
    block->reportNaturalSize(address, QSize(900, 1000), epoch);
    EXPECT_DOUBLE_EQ(block->state().singleAspect, 0.9);
    // A size reported for an older binding is dropped.
    block->setContent(content(31, 1, 1));
    // The same size gave 0.75 before. With the old epoch it changes nothing, and the new binding
    // stays at 16:9.
    block->reportNaturalSize(address, QSize(400, 1000), epoch);
    EXPECT_DOUBLE_EQ(block->state().singleAspect, 16.0 / 9.0);
}

TEST_F(PostMediaGridControllerTest, ANewLoaderRebindsAndLoadsAgain)
{
    auto block = grid(content(40, 1, 1));
    block->setOnScreen(true);
    answer({ FakePostMediaRepository::setFor(40) });
    auto next = std::make_shared<PostMediaLoader>(repository, clock);
    // The old loader is disposed while the block is still bound to it, so setLoader() has to cope
    // with a loader that is already gone. The block is on screen, so it takes its hold in the new
    // one at once.
    loader->dispose();
    block->setLoader(next);
    EXPECT_EQ(next->holderCount(40), 1);
    EXPECT_TRUE(block->state().loading);
    // The new loader has no cached result, so it sends its own request to the shared repository.
    answer({ FakePostMediaRepository::setFor(40) });
    EXPECT_FALSE(block->state().loading);
}

TEST_F(PostMediaGridControllerTest, TheAlbumOpensOnTheTappedImageAfterAskingAgainAndReloadsWhenClosed)
{
    auto block = grid(content(50, 3, 3));
    block->setOnScreen(true);
    answer({ FakePostMediaRepository::setFor(50, 3) });

    // Positions count from zero, so 1 is the second image, "a50-1". The task ends only when the
    // album is closed, so it is started without being waited for.
    auto opening = block->openAlbum(1);
    fireAndForget(std::move(opening));
    EXPECT_TRUE(block->isOpening());
    // While one opening is running the tiles cannot be tapped, which keeps a second album from
    // opening.
    EXPECT_FALSE(block->state().tiles.front().tappable);
    // The second call is there without the clock moving: the opening asks the repository directly
    // and does not wait for a batch.
    ASSERT_EQ(repository->calls.size(), 2);
    EXPECT_EQ(repository->calls.back().postIds, QList<qint64> { 50 });
    repository->calls.back().answer.complete({ FakePostMediaRepository::setFor(50, 3) });
    runUntil([&] { return !albums.isEmpty(); });
    EXPECT_EQ(albums.front().initialAssetId, QStringLiteral("a50-1"));
    EXPECT_EQ(albums.front().mediaSet.imageTotal, 3);
    EXPECT_EQ(albums.front().sessionIdentity, identity);

    albumClosed->complete();
    runUntil([&] { return !block->isOpening(); });
    // The grid reloads after the album.
    answer({ FakePostMediaRepository::setFor(50, 3) });
    // One call for the first load, one for the opening and one for the reload.
    EXPECT_EQ(repository->calls.size(), 3);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(PostMediaGridControllerTest, AnAlbumOpeningThatFindsTheImageGoneOrRefusedOnlyShowsAToast)
{
    auto block = grid(content(60, 3, 3));
    block->setOnScreen(true);
    answer({ FakePostMediaRepository::setFor(60, 3) });
    // The third image was removed on the server meanwhile.
    repository->onFetch = [](const QList<qint64> &) { return QList<PostMediaSet> { FakePostMediaRepository::setFor(60, 2) }; };
    // The fresh set has only positions 0 and 1, so position 2 no longer exists. No album opens, a
    // toast explains it and the grid stays usable.
    auto opening = block->openAlbum(2);
    runTask(std::move(opening));
    EXPECT_TRUE(albums.isEmpty());
    EXPECT_EQ(toasts, QStringList { QStringLiteral("图片暂不可用，请重试") });
    EXPECT_EQ(block->state().kind, PostMediaGridView::Kind::Tiles);
    EXPECT_FALSE(block->isOpening());

    // Refused on the server: the block shows the unavailable button.
    repository->onFetch = [](const QList<qint64> &) -> QList<PostMediaSet> {
        throw ApiException(ApiExceptionType::unknown, QStringLiteral("x"), {}, {}, 403);
    };
    auto refused = block->openAlbum(0);
    runTask(std::move(refused));
    // The count covers both attempts: the refusal adds a toast of its own and also changes the
    // block.
    EXPECT_EQ(toasts.size(), 2);
    EXPECT_EQ(block->state().kind, PostMediaGridView::Kind::Unavailable);
}

TEST_F(PostMediaGridControllerTest, WithoutTheMediaEndpointTheAlbumOpensFromThePostsAssetsAtTheSamePosition)
{
    auto block = grid(content(70, 3, 3));
    block->setOnScreen(true);
    clock.advance(16ms);
    repository->calls.back().answer.fail(ApiException(ApiExceptionType::unknown, QStringLiteral("x"), {}, {}, 404));
    testsupport::runUntilSettled();
    ASSERT_EQ(block->state().tileCount(), 2);
    // The batch request keeps failing with 404, so the opening has to go through the post's
    // detail, which the next handler supplies with all three images.
    repository->onFetch = [](const QList<qint64> &) -> QList<PostMediaSet> {
        throw ApiException(ApiExceptionType::unknown, QStringLiteral("x"), {}, {}, 404);
    };
    repository->onFetchDetail = [](qint64 id) { return FakePostMediaRepository::setFor(id, 3); };
    auto opening = block->openAlbum(1);
    fireAndForget(std::move(opening));
    runUntil([&] { return !albums.isEmpty(); });
    EXPECT_EQ(repository->detailCalls.size(), 1);
    // The tapped feed tile has no asset id to look up, so its position is used: 1 leads to "a70-1"
    // in the set built from the detail.
    EXPECT_EQ(albums.front().initialAssetId, QStringLiteral("a70-1"));
    albumClosed->complete();
    runUntil([&] { return !block->isOpening(); });
}

} // namespace
