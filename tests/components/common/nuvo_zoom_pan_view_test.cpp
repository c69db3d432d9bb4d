/*
 * Drives a zooming viewer, and the album and preview built on it, with synthetic mouse, wheel and
 * key input, then reads back scale, geometry and signals. The first fixture shows a bare viewer at
 * a fixed 400 by 300, so expected positions can be worked out by hand. The second gives the album
 * and the preview a window and a picture loader with a temporary cache. Input reaches the widgets
 * synchronously, so most checks follow at once. Long presses, page changes and the album's and
 * preview's save callbacks need the event loop and are waited for with runUntil.
 */
#include "components/common/nuvo_album_page.h"
#include "components/common/nuvo_image_album.h"
#include "components/common/nuvo_image_preview.h"
#include "components/common/nuvo_overlay.h"
#include "components/common/nuvo_zoom_pan_view.h"
#include "platform/images/http_image_loader.h"

#include "support/run_task.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Positive notches zoom in and negative ones zoom out. Sending the event directly, not posting it,
// means the new scale can be read as soon as this returns.
void wheel(QWidget *target, QPoint at, int notches)
{
    // Qt counts wheel rotation in eighths of a degree, and a usual mouse notch is 15 degrees,
    // hence 120 units for one.
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// Goes through the midpoint first, so the target sees a movement in progress and not a single jump
// to the end. The points are in the target's own coordinates.
void drag(QWidget *target, QPoint from, QPoint to)
{
    QTest::mousePress(target, Qt::LeftButton, {}, from);
    QTest::mouseMove(target, (from + to) / 2);
    QTest::mouseMove(target, to);
    QTest::mouseRelease(target, Qt::LeftButton, {}, to);
}

class NuvoZoomPanViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.resize(400, 300);
        view.show();
        // A fatal failure in SetUp keeps the test body from running, so no geometry is compared
        // against a window of the wrong size.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_EQ(view.size(), QSize(400, 300));
    }

    // Declared before the view because members are initialized in declaration order and the view's
    // initializer takes this pointer.
    QWidget *content = new QWidget;
    NuvoZoomPanView view { content };
};

TEST_F(NuvoZoomPanViewTest, TheWheelZoomsAboutThePointerWithinItsLimits)
{
    EXPECT_EQ(content->geometry(), QRect(0, 0, 400, 300)) << "unzoomed, the content fills the viewer";
    wheel(&view, QPoint(100, 100), 1);
    EXPECT_DOUBLE_EQ(view.scale(), 1.25);
    // The point under the pointer stays there: 100 - 100 * 1.25.
    EXPECT_EQ(content->geometry(), QRect(-25, -25, 500, 375));
    // Twenty further notches overshoot the limit, and the scale has to stop exactly on it.
    wheel(&view, QPoint(100, 100), 20);
    EXPECT_DOUBLE_EQ(view.scale(), NuvoZoomPanView::kMaxScale);
    // Zooms out about a different point than it zoomed in on, so the content returns to the origin
    // only if the position is corrected too.
    wheel(&view, QPoint(300, 200), -40);
    EXPECT_DOUBLE_EQ(view.scale(), NuvoZoomPanView::kMinScale);
    EXPECT_EQ(content->geometry(), QRect(0, 0, 400, 300)) << "zoomed out, nothing is left off the edges";

    view.setFocus();
    // Ctrl and = makes the same 1.25 step as one wheel notch, and Ctrl and 0 goes back to 1.
    QTest::keyClick(&view, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.scale(), 1.25);
    QTest::keyClick(&view, Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.scale(), 1.0);
}

TEST_F(NuvoZoomPanViewTest, AZoomedViewPansUpToItsEdgesAndAnUnzoomedOneReportsTheDrag)
{
    QSignalSpy drags(&view, &NuvoZoomPanView::dragged);
    QSignalSpy taps(&view, &NuvoZoomPanView::tapped);
    drag(&view, QPoint(300, 150), QPoint(200, 160));
    ASSERT_EQ(drags.size(), 1);
    EXPECT_EQ(drags.front().at(0).toPointF(), QPointF(300, 150));
    EXPECT_EQ(drags.front().at(1).toPointF(), QPointF(200, 160));
    EXPECT_EQ(content->pos(), QPoint(0, 0));

    view.zoomTo(2.0);
    // zoomTo keeps the centre in place: 200 - 200 * 2 = -200 across and 150 - 150 * 2 = -150 down.
    EXPECT_EQ(content->geometry(), QRect(-200, -150, 800, 600));
    drag(&view, QPoint(200, 150), QPoint(250, 170));
    // The drag moves by (50, 20), which takes the content from (-200, -150) to (-150, -130).
    EXPECT_EQ(content->pos(), QPoint(-150, -130));
    // A move of (380, 280) would put the content at (230, 150), leaving a gap at the top left, so
    // both coordinates stop at 0.
    drag(&view, QPoint(10, 10), QPoint(390, 290));
    EXPECT_EQ(content->pos(), QPoint(0, 0)) << "never past the top left edge";
    // (QTest reads a null point as the centre.)
    drag(&view, QPoint(390, 290), QPoint(1, 1));
    // One drag moves by (-389, -289), short of the limit, so a second is needed to run into it.
    // The limit is the viewer's size less the content's: 400 - 800 = -400 and 300 - 600 = -300.
    drag(&view, QPoint(390, 290), QPoint(1, 1));
    EXPECT_EQ(content->pos(), QPoint(-400, -300)) << "never past the bottom right edge";
    EXPECT_EQ(drags.size(), 1) << "a zoomed view pans instead of reporting drags";
    EXPECT_TRUE(taps.isEmpty());

    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(taps.size(), 1);
}

TEST_F(NuvoZoomPanViewTest, AHoldARightClickAndTheMenuKeyAskToSave)
{
    QSignalSpy saves(&view, &NuvoZoomPanView::saveGesture);
    QSignalSpy taps(&view, &NuvoZoomPanView::tapped);
    QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_EQ(saves.size(), 1);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(10, 10), view.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&view, &menuKey);
    EXPECT_EQ(saves.size(), 2);

    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 100));
    // The button stays down while the event loop runs, since the third request comes from holding
    // still and not from another event.
    testsupport::runUntil([&] { return saves.size() == 3; }, 3s);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(101, 100));
    EXPECT_TRUE(taps.isEmpty()) << "the release that ends a hold is no tap";

    // A press that moves away is no hold.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(&view, QPoint(180, 100));
    QSignalSpy drags(&view, &NuvoZoomPanView::dragged);
    // The spy is created after the move and still counts one drag, because the signal comes with
    // the release.
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(180, 100));
    EXPECT_EQ(drags.size(), 1);
    EXPECT_EQ(saves.size(), 3);
}

class ZoomingViewersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(390, 700);
        window.show();
        HttpImageLoaderOptions options;
        options.cacheDirectory = dir.path();
        loader = std::make_unique<HttpImageLoader>(options);
    }

    QWidget window;
    // Declared before the loader, so the loader is destroyed first and its cache directory is
    // removed after it.
    QTemporaryDir dir;
    std::unique_ptr<HttpImageLoader> loader;
};

TEST_F(ZoomingViewersTest, AnAlbumPageSwipesUnzoomedPansZoomedAndSavesOnAHold)
{
    NuvoImageAlbum::Options options;
    for (int i = 0; i < 3; ++i)
        options.images.append({ QStringLiteral("id%1").arg(i), QStringLiteral("assets/none_%1.png").arg(i) });
    // Outlives the album, whose save callback holds a reference to it.
    QStringList saved;
    options.onClose = [] {};
    options.onSave = [&](QString id) -> QCoro::Task<void> {
        saved.append(id);
        co_return;
    };
    options.saveLabel = QStringLiteral("另存为图片");
    NuvoImageAlbum album(std::move(options), &window);
    album.setLoader(loader.get());
    album.resize(390, 700);
    album.show();
    NuvoAlbumPage *page = album.page();
    ASSERT_TRUE(page && page->viewer());

    drag(page->viewer(), QPoint(300, 300), QPoint(200, 310));
    // Turning the page puts another page object in place, so the old pointer serves only for
    // comparison and is fetched again below.
    testsupport::runUntil([&] { return album.page() && album.page() != page; });
    EXPECT_EQ(album.index(), 1) << "a drag to the left shows the next picture";

    page = album.page();
    // The new page may not be laid out yet, and the next drag starts at (300, 300), which must lie
    // inside its viewer.
    testsupport::runUntil([&] { return page->viewer()->width() > 300 && page->viewer()->height() > 300; });
    page->setZoom(2.0);
    const QPoint before = page->viewer()->content()->pos();
    // The same drag that turned the page before now shifts the picture by its full (-100, 10).
    drag(page->viewer(), QPoint(300, 300), QPoint(200, 310));
    EXPECT_EQ(page->viewer()->content()->pos(), before + QPoint(-100, 10)) << "a zoomed picture pans";
    EXPECT_EQ(album.page(), page);
    EXPECT_EQ(album.index(), 1);

    QTest::mousePress(page->viewer(), Qt::LeftButton, {}, QPoint(100, 100));
    testsupport::runUntil([&] { return saved.size() == 1; }, 3s);
    QTest::mouseRelease(page->viewer(), Qt::LeftButton, {}, QPoint(100, 100));
    // The id belongs to index 1, the picture reached by the swipe, and not to the first one.
    EXPECT_EQ(saved, QStringList { QStringLiteral("id1") });
}

TEST_F(ZoomingViewersTest, ThePreviewZoomsItsPictureAndATapOnItCloses)
{
    auto *preview = new NuvoImagePreview(new QLabel("avatar"), QStringLiteral("assets/none.png"), &window);
    preview->setLoader(loader.get());
    int saves = 0;
    preview->setOnSave([&]() -> QCoro::Task<void> {
        ++saves;
        co_return;
    });
    preview->open();
    ASSERT_TRUE(preview->isOpen());
    auto *viewer = preview->overlay()->findChild<NuvoZoomPanView *>();
    ASSERT_TRUE(viewer);
    testsupport::runUntil([&] { return viewer->isVisible() && viewer->width() > 0; });
    // Two steps of 1.25 make 1.5625, just over the bound checked below.
    wheel(viewer, viewer->rect().center(), 2);
    EXPECT_GT(viewer->scale(), 1.5);
    QTest::mouseClick(viewer, Qt::RightButton, {}, viewer->rect().center());
    testsupport::runUntil([&] { return saves == 1; });
    EXPECT_TRUE(preview->isOpen()) << "saving leaves the preview open";
    QTest::mouseClick(viewer, Qt::LeftButton, {}, viewer->rect().center());
    // Lets pending events run before the preview's state is read.
    testsupport::drainEvents();
    EXPECT_FALSE(preview->isOpen());
}

} // namespace
