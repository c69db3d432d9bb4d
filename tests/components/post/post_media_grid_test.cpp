/*
 * Tests the post image grid together with the loader that feeds it and the album that a tile
 * opens. The grids run on a provider container whose session identity, media repository and clock
 * are replaced. Requests go out as the fake clock advances, the repository records them, and the
 * test completes or fails the recorded call by hand. The event loop must then settle before the
 * tiles show the outcome. Pictures come from a scripted loader that is filled during set-up.
 */
#include "api/client/api_exception.h"
#include "api/media/fake_post_media_repository.h"
#include "api/media/post_media_loader.h"
#include "api/media/post_media_providers.h"
#include "components/common/nuvo_image_album.h"
#include "components/post/post_album.h"
#include "components/post/post_media_grid.h"
#include "components/post/post_media_tile.h"
#include "platform/images/scripted_image_loader.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "viewmodels/post/post_album_controller.h"
#include "viewmodels/post/post_media_grid_controller.h"
#include "viewmodels/post/post_media_source.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace testsupport;

namespace {

// Screenshots may ask for a wider window than the phone-shaped default.
int postShotWidth()
{
    // The width also decides the screenshot's name: any value other than 390 adds the "-wide"
    // suffix in saveShot.
    bool ok = false;
    const int width = qEnvironmentVariableIntValue("MAROVANE_SHOT_WIDTH", &ok);
    return ok && width > 0 ? width : 390;
}

// The session identity is read from this global so that a test can switch users midway. It is
// shared by the tests, so SetUp puts it back.
SessionIdentity g_postGridIdentity { 1, QStringLiteral("u1") };
const Provider<SessionIdentity> postGridIdentitySource(
    "postGridIdentitySource", [](Ref &) { return g_postGridIdentity; });

QImage postGridPicture(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

class PostMediaGridTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order: the window goes first with its grids, then the
    // images, the container and the clock. The grids are given a pointer to the images and the
    // container one to the clock, so keep this order.
    std::shared_ptr<FakePostMediaRepository> repository = std::make_shared<FakePostMediaRepository>();
    FakeClock clock;
    std::unique_ptr<ProviderContainer> container;
    ScriptedImageLoader images;
    QWidget window;

    void SetUp() override
    {
        g_postGridIdentity = SessionIdentity { 1, QStringLiteral("u1") };
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            sessionIdentityProvider.overrideWith([](Ref &ref) { return ref.watch(postGridIdentitySource); }),
            postMediaRepositoryProvider.overrideWithValue(std::static_pointer_cast<PostMediaRepository>(repository)),
            postMediaClockProvider.overrideWithValue(static_cast<Clock *>(&clock)) });
        const QColor colours[] = { QColor(0x2c, 0x8f, 0xa3), QColor(0xd9, 0x77, 0x06), QColor(0x4a, 0x7c, 0x59) };
        // Ids run from a1-0 to a3-8, each with a square thumbnail and a larger picture. Within a
        // post the shade brightens with the index, from lighter(100), which changes nothing, to
        // lighter(180). Post 3 has portrait pictures, the others landscape.
        for (int post = 1; post <= 3; ++post) {
            for (int i = 0; i < 9; ++i) {
                const QString id = QStringLiteral("a%1-%2").arg(post).arg(i);
                const QColor colour = colours[(post + i) % 3].lighter(100 + 10 * i);
                images.images.insert(QStringLiteral("https://cdn.example/t/%1.png").arg(id),
                    postGridPicture(QSize(300, 300), colour));
                images.images.insert(QStringLiteral("https://cdn.example/p/%1.png").arg(id),
                    postGridPicture(post == 3 ? QSize(900, 1200) : QSize(1200, 900), colour));
            }
        }
    }

    void TearDown() override
    {
        // Closing and settling here lets pending work finish while the container and the fakes
        // still exist.
        window.close();
        testsupport::runUntilSettled();
    }

    static PostMediaGridContent content(qint64 postId, int assetCount)
    {
        PostMediaGridContent c;
        c.postId = postId;
        c.assetCount = assetCount;
        // At most three feed images are listed however large the count, so content(1, 9) announces
        // nine but carries three.
        for (int i = 0; i < std::min(assetCount, 3); ++i)
            c.assets.append(QStringLiteral("https://cdn.example/feed/%1.png").arg(i));
        return c;
    }

    PostMediaGrid *grid(PostMediaGridContent c, QWidget *parent)
    {
        auto *view = new PostMediaGrid(PostMediaSource(*container), std::move(c), parent);
        view->setImageLoader(&images);
        return view;
    }

    // Answers the last batch with this many images a post (one for loneImagePost).
    void answerPending(int imagesPerPost, qint64 loneImagePost = -1)
    {
        // A request leaves only after 16 ms on the fake clock, so without this step there may be
        // no call to answer.
        clock.advance(16ms);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_FALSE(repository->calls.isEmpty());
        QList<PostMediaSet> sets;
        // Every post in the batch gets a set. The default of -1 matches none of the ids used here,
        // so then all get imagesPerPost.
        for (const qint64 id : repository->calls.back().postIds)
            sets.append(FakePostMediaRepository::setFor(id, id == loneImagePost ? 1 : imagesPerPost));
        repository->calls.back().answer.complete(sets);
        testsupport::runUntilSettled();
    }

    void saveShot(QWidget &shown, const QString &name)
    {
        // Nothing is written unless the folder variable is set, so ordinary runs leave no files.
        if (const QString folder = qEnvironmentVariable("MAROVANE_SHOT_DIR"); !folder.isEmpty()) {
            testsupport::runUntilSettled();
            const QString suffix = postShotWidth() == 390 ? QString() : QStringLiteral("-wide");
            shown.grab().save(folder + QStringLiteral("/media-") + name + suffix + QStringLiteral(".png"));
        }
    }
};

TEST_F(PostMediaGridTest, AGridHoldsItsPostOnlyWhileItOverlapsTheViewportCheckedEveryFiftyMilliseconds)
{
    window.resize(390, 400);
    auto *area = new QScrollArea(&window);
    area->setGeometry(0, 0, 390, 400);
    area->setWidgetResizable(true);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    auto *spacer = new QWidget(column);
    // The spacer is three times the viewport's height, which puts the grid well out of sight at
    // first.
    spacer->setFixedHeight(1200);
    layout->addWidget(spacer);
    PostMediaGrid *block = grid(content(1, 3), column);
    layout->addWidget(block);
    area->setWidget(column);
    window.show();
    testsupport::runUntilSettled();
    // Read from the container the grid uses, so holderCount sees the grid's own hold.
    const auto loader = container->read(postMediaLoaderProvider);
    // Built below the fold: never asked.
    EXPECT_EQ(loader->holderCount(1), 0);
    // The tiles stand in place before any request has been made.
    EXPECT_EQ(block->tiles().size(), 3);
    clock.advance(50ms);
    EXPECT_TRUE(repository->calls.isEmpty());

    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    // Scrolling alone takes no hold: 49 ms is one short of the check and the next millisecond
    // reaches it.
    clock.advance(49ms);
    EXPECT_EQ(loader->holderCount(1), 0);
    clock.advance(1ms);
    EXPECT_EQ(loader->holderCount(1), 1);
    answerPending(3);
    ASSERT_EQ(block->tiles().size(), 3);
    EXPECT_EQ(block->tiles().front()->accessibleName(), QStringLiteral("查看第1张图片，共3张"));
    EXPECT_NE(block->tiles().front()->thumbnail(), nullptr);

    area->verticalScrollBar()->setValue(0);
    // The check that finds the grid out of view releases the post and drops the thumbnails too.
    clock.advance(50ms);
    EXPECT_EQ(loader->holderCount(1), 0);
    EXPECT_EQ(block->tiles().front()->thumbnail(), nullptr);
}

TEST_F(PostMediaGridTest, TheCompatibilityStatusLineRetriesAndTheUnavailableButtonShowsAlone)
{
    window.resize(390, 600);
    auto *layout = new QVBoxLayout(&window);
    PostMediaGrid *block = grid(content(2, 5), &window);
    layout->addWidget(block);
    layout->addStretch();
    window.show();
    testsupport::runUntilSettled();
    clock.advance(16ms);
    ASSERT_EQ(repository->calls.size(), 1);
    // The two failures in this test differ only in their last number. With 404 the grid keeps some
    // tiles and adds a retry line; with 403 it drops the tiles and leaves one button.
    repository->calls.back().answer.fail(ApiException(ApiExceptionType::unknown, QStringLiteral("x"), {}, {}, 404));
    testsupport::runUntilSettled();
    EXPECT_EQ(block->tiles().size(), 2);
    ASSERT_TRUE(block->statusButton()->isVisible());
    EXPECT_EQ(block->statusButton()->text(), QStringLiteral("兼容显示 · 共5张，点击重试"));
    saveShot(window, QStringLiteral("grid-compat"));

    block->statusButton()->click();
    // The click itself ends compatibility mode; the new request still waits for the next 16 ms.
    EXPECT_FALSE(container->read(postMediaLoaderProvider)->compatibilityMode());
    clock.advance(16ms);
    ASSERT_EQ(repository->calls.size(), 2);
    repository->calls.back().answer.fail(ApiException(ApiExceptionType::unknown, QStringLiteral("x"), {}, {}, 403));
    testsupport::runUntilSettled();
    EXPECT_TRUE(block->tiles().isEmpty());
    EXPECT_TRUE(block->unavailableButton()->isVisible());
    EXPECT_EQ(block->unavailableButton()->text(), QStringLiteral("图片暂不可用，点击重试"));
}

TEST_F(PostMediaGridTest, ATileOpensTheAlbumWhichClosesWhenTheSessionChanges)
{
    window.resize(postShotWidth(), 844);
    auto *layout = new QVBoxLayout(&window);
    PostMediaGrid *block = grid(content(1, 9), &window);
    layout->addWidget(block);
    PostMediaGridContent lone = content(3, 1);
    lone.adaptiveSingleImage = true;
    PostMediaGrid *single = grid(lone, &window);
    layout->addWidget(single);
    layout->addStretch();
    window.show();
    testsupport::runUntilSettled();
    // Both grids asked in the same batch, so one answer serves them: nine images for post 1 and
    // one for post 3.
    answerPending(9, 3);
    testsupport::runUntilSettled();
    ASSERT_EQ(block->tiles().size(), 9);
    ASSERT_EQ(single->tiles().size(), 1);
    saveShot(window, QStringLiteral("grid"));

    // From here the repository answers by itself, so the fetch made when a tile is clicked needs
    // no answerPending.
    repository->onFetch = [](const QList<qint64> &ids) {
        return QList<PostMediaSet> { FakePostMediaRepository::setFor(ids.front(), 9) };
    };
    // Tile 4 is the fifth, hence album index 4 and the label 5/9.
    QTest::mouseClick(block->tiles().at(4), Qt::LeftButton);
    // Asked again before the album shows; the tiles wait meanwhile.
    EXPECT_EQ(repository->calls.size(), 2);
    // Tile 0 is checked although tile 4 was clicked: the wait affects the other tiles too.
    EXPECT_FALSE(block->tiles().at(0)->isEnabled());
    runUntil([] { return PostAlbum::current() != nullptr; });
    PostAlbum *album = PostAlbum::current();
    EXPECT_EQ(album->album()->index(), 4);
    EXPECT_EQ(album->album()->pageLabel()->text(), QStringLiteral("5/9"));
    // isOpening stays true while the album is up, not just during the fetch, so its turning false
    // below marks the album's end.
    EXPECT_TRUE(block->controller()->isOpening());
    saveShot(window, QStringLiteral("album"));

    // A QPointer becomes null when the album is destroyed, where the raw pointer would dangle.
    const QPointer<PostAlbum> open(album);
    g_postGridIdentity = SessionIdentity { 2, QStringLiteral("u2") };
    // Assigning the global notifies nobody. Invalidating the source makes the session provider
    // that watches it out of date, and the read then picks up the new identity.
    container->invalidate(postGridIdentitySource);
    (void)container->read(sessionIdentityProvider);
    runUntil([&] { return !block->controller()->isOpening(); });
    testsupport::runUntilSettled();
    EXPECT_FALSE(open);
}

} // namespace
