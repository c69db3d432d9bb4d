/*
 * Covers the rule that turns a drag into a page step, the album that shows several pictures, and
 * the preview that opens a single one. The album and preview tests share a window, an image loader
 * and a gate that holds a save open until the test completes it. That gate lets them look at the
 * state during a save, try a second one, and then release the first and see the state afterwards.
 */
#include "components/common/album_swipe.h"
#include "components/common/nuvo_image_album.h"
#include "components/common/nuvo_image_preview.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/common/nuvo_overlay.h"
#include "platform/images/http_image_loader.h"

#include "async/completer.h"
#include "support/run_task.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST(AlbumSwipeTest, OnlyMostlyHorizontalSinglePointerDragsOnAnUnzoomedPageSwipe)
{
    // The drag runs from a fixed start to start + delta. A step of -1 is the previous page, 1 the
    // next and 0 no page change, so dragging right goes back.
    struct Case {
        const char *name;
        QPointF delta;
        qreal zoomStart, zoomEnd;
        bool multiTouch;
        int step;
    };
    // The cases come in pairs around the limits: 47 fails and 48 passes, 60 by 40 passes and 60 by
    // 55 does not. A zoom of 1.02 already counts as zoomed, at either end of the drag.
    const QList<Case> cases = {
        { "60 right, 40 down: previous", { 60, 40 }, 1, 1, false, -1 },
        { "60 left: next", { -60, 0 }, 1, 1, false, 1 },
        { "60 with 55: not horizontal enough", { 60, 55 }, 1, 1, false, 0 },
        { "47: too short", { 47, 0 }, 1, 1, false, 0 },
        { "48: long enough", { 48, 0 }, 1, 1, false, -1 },
        { "zoomed at start pans", { 100, 0 }, 1.5, 1, false, 0 },
        { "zoomed at end pans", { 100, 0 }, 1, 1.02, false, 0 },
        { "two fingers", { 100, 0 }, 1, 1, true, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QPointF start(200, 300);
        // The extra parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        EXPECT_EQ((AlbumSwipe { start, start + c.delta, c.zoomStart, c.zoomEnd, c.multiTouch }.step()), c.step);
    }
}

class NuvoImageViewersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window.resize(390, 700);
        m_window.show();
        HttpImageLoaderOptions options;
        // The cache lives in the fixture's temporary directory, so pictures cached by one test are
        // not there for another and nothing remains afterwards.
        options.cacheDirectory = m_dir.path();
        m_loader = std::make_unique<HttpImageLoader>(options);
    }

    // Builds a shown album of count pictures with the ids id0, id1 and so on. Closing and saving
    // are only recorded, in m_closed and m_saved, so the tests can count them.
    std::unique_ptr<NuvoImageAlbum> album(QString initialId, int count, std::function<bool(const QString &)> canSave = {})
    {
        NuvoImageAlbum::Options options;
        for (int i = 0; i < count; ++i)
            options.images.append({ QStringLiteral("id%1").arg(i), QStringLiteral("assets/none_%1.png").arg(i) });
        options.initialId = initialId;
        options.onClose = [this] { ++m_closed; };
        // Records the id before it waits, so m_saved shows that a save began even while the gate
        // keeps it unfinished. The id is taken by value and thus stays valid while the coroutine
        // is suspended.
        options.onSave = [this](QString id) -> QCoro::Task<void> {
            m_saved.append(id);
            co_await m_saveGate.future();
        };
        options.saveLabel = QStringLiteral("另存为图片");
        options.canSave = std::move(canSave);
        auto view = std::make_unique<NuvoImageAlbum>(std::move(options), &m_window);
        view->setLoader(m_loader.get());
        view->resize(390, 700);
        view->show();
        return view;
    }

    static void key(QWidget *w, Qt::Key k, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(w, k, modifiers); }

    QWidget m_window;
    QTemporaryDir m_dir;
    // Declared after m_dir, so the loader is destroyed before the directory it caches in.
    std::unique_ptr<HttpImageLoader> m_loader;
    int m_closed = 0;
    QStringList m_saved;
    Completer<void> m_saveGate;
};

TEST_F(NuvoImageViewersTest, AlbumKeyboardStopsAtTheEndsAndRaisesTheEpochPerPage)
{
    auto view = album(QStringLiteral("missing"), 3);
    EXPECT_EQ(view->index(), 0) << "an unknown initial id opens the first picture";
    EXPECT_EQ(view->pageLabel()->text(), QStringLiteral("1/3"));
    EXPECT_EQ(view->pageLabel()->accessibleName(), QStringLiteral("第1张，共3张"));
    EXPECT_FALSE(view->previousButton()->isVisible());
    key(view.get(), Qt::Key_Left);
    EXPECT_EQ(view->index(), 0);
    // The epoch counts page changes, not key presses: a step refused at the first picture leaves
    // it at 0, and the two real steps below bring it to 2.
    EXPECT_EQ(view->pageEpoch(), 0u);

    key(view.get(), Qt::Key_Right);
    key(view.get(), Qt::Key_Right);
    EXPECT_EQ(view->index(), 2);
    EXPECT_EQ(view->pageEpoch(), 2u);
    EXPECT_EQ(view->pageLabel()->text(), QStringLiteral("3/3"));
    EXPECT_TRUE(view->previousButton()->isVisible());
    EXPECT_FALSE(view->nextButton()->isVisible());
    key(view.get(), Qt::Key_Right);
    EXPECT_EQ(view->index(), 2);
    EXPECT_EQ(view->page()->accessibleName(), QStringLiteral("第3张图片，长按另存为图片"));

    key(view.get(), Qt::Key_Escape);
    EXPECT_EQ(m_closed, 1);
}

// An empty initial id opens the first picture. With one picture that is both the first and the
// last page, so neither arrow shows; the middle of three shows both.
TEST_F(NuvoImageViewersTest, AlbumWithOnePictureHasNoArrowsAndStartsAtTheInitialId)
{
    auto one = album({}, 1);
    EXPECT_EQ(one->pageLabel()->text(), QStringLiteral("1/1"));
    EXPECT_FALSE(one->previousButton()->isVisible());
    EXPECT_FALSE(one->nextButton()->isVisible());
    auto three = album(QStringLiteral("id1"), 3);
    EXPECT_EQ(three->index(), 1);
    EXPECT_TRUE(three->previousButton()->isVisible() && three->nextButton()->isVisible());
}

TEST_F(NuvoImageViewersTest, AlbumSavesOnceAtATimeAndRefusesWhatCannotBeSaved)
{
    // The album opens at id1, which may be saved; one step to the right is id2, which may not.
    auto view = album(QStringLiteral("id1"), 3, [](const QString &id) { return id != QStringLiteral("id2"); });
    key(view.get(), Qt::Key_S, Qt::ControlModifier);
    // The gate is still closed, so the first save is running and this one must not reach onSave.
    key(view.get(), Qt::Key_S, Qt::MetaModifier);
    EXPECT_EQ(m_saved, QStringList { "id1" }) << "a second save waits for the first";
    EXPECT_TRUE(view->isSaving());
    m_saveGate.complete();
    // The save resumes and finishes through the event loop, so the end of it is waited for rather
    // than checked at once.
    testsupport::runUntil([&] { return !view->isSaving(); }, 1s);

    key(view.get(), Qt::Key_Right);
    key(view.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(m_saved, QStringList { "id1" });
    // The refusal reaches the user as a toast and not through onSave. The assertion comes first
    // because there may be no current toast to read.
    ASSERT_TRUE(NuvoToast::current());
    EXPECT_EQ(NuvoToast::current()->message(), NuvoImageAlbum::kCannotSaveText);
}

TEST_F(NuvoImageViewersTest, PreviewOpensOnlyWithSomethingToShowAndClosesOnATap)
{
    // A source of blanks alone counts as no picture, so a tap on it opens nothing.
    auto *blank = new NuvoImagePreview(new QLabel("avatar"), QStringLiteral("  "), &m_window);
    blank->resize(40, 40);
    blank->show();
    QTest::mouseClick(blank, Qt::LeftButton);
    EXPECT_FALSE(blank->isOpen());

    auto *preview = new NuvoImagePreview(new QLabel("avatar"), QStringLiteral("assets/none.png"), &m_window);
    preview->setLoader(m_loader.get());
    preview->resize(40, 40);
    preview->show();
    QTest::mouseClick(preview, Qt::LeftButton);
    ASSERT_TRUE(preview->isOpen());
    EXPECT_FALSE(preview->overlay()->findChild<QWidget *>("nuvo-image-preview-toolbar")) << "no save: no toolbar";
    // Loading fails some time after the preview opens, so the label is looked up again at each
    // turn until it exists and is visible.
    testsupport::runUntil([&] {
        auto *failed = preview->overlay()->findChild<QLabel *>("nuvo-image-preview-failed");
        return failed && failed->isVisible();
    }, 2s);
    QTest::mouseClick(preview->overlay(), Qt::LeftButton, {}, QPoint(10, 10));
    testsupport::drainEvents();
    EXPECT_FALSE(preview->isOpen());
}

TEST_F(NuvoImageViewersTest, PreviewSaveRunsOnceAndShowsItsState)
{
    auto *preview = new NuvoImagePreview(new QLabel("avatar"), QStringLiteral("assets/none.png"), &m_window);
    preview->setLoader(m_loader.get());
    int calls = 0;
    // Waits at the gate and then throws, so one test covers both the running state and the
    // recovery from a failed save.
    preview->setOnSave([&]() -> QCoro::Task<void> {
        ++calls;
        co_await m_saveGate.future();
        throw std::runtime_error("disk full");
    });
    preview->open();
    auto *save = preview->overlay()->findChild<QPushButton *>("nuvo-image-preview-save");
    ASSERT_TRUE(save);
    EXPECT_EQ(save->text(), NuvoImagePreview::kDefaultSaveLabel);
    // The first save is started from code and the second by the button: both must pass the same
    // check, so the callback runs once.
    auto first = preview->save();
    save->click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(save->text(), NuvoImagePreview::kSavingLabel);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(preview->isOpen()) << "toolbar clicks do not close the preview";

    m_saveGate.complete();
    // The exception reaches whoever awaits save(). The saving state and the button's label must be
    // restored all the same, or the user could not try again.
    EXPECT_THROW(testsupport::runTask(std::move(first), 1s), std::runtime_error);
    EXPECT_FALSE(preview->isSaving());
    EXPECT_EQ(save->text(), NuvoImagePreview::kDefaultSaveLabel);
}

} // namespace
