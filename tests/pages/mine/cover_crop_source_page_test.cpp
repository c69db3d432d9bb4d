/*
 * Covers the way from a creator's current cover to its crop and on to the settings. The source
 * page reads the settings and the picture through a view model with scripted dependencies and then
 * replaces itself; the crop page, built directly in the last test, either replaces itself or pops.
 * All moves land in a scripted navigation, whose lists the tests wait on and then inspect.
 */
#include "pages/mine/cover_crop_source_page.h"

#include "components/common/async_body.h"
#include "components/common/nuvo_screen_frame.h"
#include "pages/mine/cover_crop_page.h"
#include "support/run_task.h"
#include "support/scripted_page_navigation.h"
#include "utils/client_error.h"
#include "viewmodels/creator/cover_crop_source_view_model.h"
#include "viewmodels/creator/cover_crop_view_model.h"

#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Where the page's navigation was sent.
struct CoverCropSourceMoves {
    // Declared first because the references below bind to its members, and members are initialised
    // in order of declaration.
    ScriptedPageNavigation scripted;
    const QStringList &replaced = scripted.replaced;
    const QList<QVariant> &extras = scripted.replacedExtras;
    const QList<QVariant> &popped = scripted.popped;

    // The pages get a pointer to a member of this struct, so the tests declare it ahead of the
    // page, which is then destroyed first.
    QPointer<PageNavigation> navigation() { return &scripted; }
};

// A blue picture of 40 x 30 as the PNG a crop page is pushed with.
QByteArray coverCropPicture()
{
    QImage picture(QSize(40, 30), QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// Builds the view model on a settings read and a picture read that need no network. An empty cover
// stands for a creator without one. fail is a pointer so that a test can change the outcome
// between two reads; the bool must outlive the view model.
std::shared_ptr<CoverCropSourceViewModel> coverCropSourceOf(QString cover, bool *fail = nullptr)
{
    CoverCropSourceViewModel::Dependencies d;
    // QCoro tasks start at once and this one never suspends, so the captures are read during the
    // call itself. A throw is kept in the task and reaches whoever awaits it.
    d.settings = [cover, fail]() -> QCoro::Task<CreatorHomepageSettings> {
        if (fail && *fail)
            throw ClientError::pictureState(QStringLiteral("down"));
        CreatorHomepageSettings settings;
        settings.coverUrl = cover;
        settings.coverCropRatio = QStringLiteral("4:3");
        co_return settings;
    };
    d.picture = [](QString) -> QCoro::Task<QImage> {
        QImage picture(QSize(40, 30), QImage::Format_RGB32);
        picture.fill(Qt::blue);
        co_return picture;
    };
    return std::make_shared<CoverCropSourceViewModel>(std::move(d));
}

// With a cover, the crop page of that cover takes the page's place; without one, the settings page does.
TEST(CoverCropSourcePageTest, GivesItsPlaceToTheCropOrBackToTheSettings)
{
    {
        CoverCropSourceMoves moves;
        CoverCropSourcePage page(coverCropSourceOf(QStringLiteral("https://media.example/c.png")), moves.navigation());
        runUntil([&] { return !moves.replaced.isEmpty(); });
        ASSERT_EQ(moves.replaced.size(), 1);
        EXPECT_EQ(moves.replaced[0], QString::fromLatin1(CoverCropPage::kLocation));
        ASSERT_TRUE(moves.extras[0].canConvert<CoverCropRequest>());
        const CoverCropRequest request = moves.extras[0].value<CoverCropRequest>();
        EXPECT_TRUE(request.toSettings);
        EXPECT_EQ(request.ratio, QStringLiteral("4:3"));
        // The picture travels as encoded bytes, so it is decoded to check that it is the 40 x 30
        // one.
        EXPECT_EQ(QImage::fromData(request.picture).size(), QSize(40, 30));
    }
    {
        CoverCropSourceMoves moves;
        CoverCropSourcePage page(coverCropSourceOf(QString()), moves.navigation());
        runUntil([&] { return !moves.replaced.isEmpty(); });
        ASSERT_EQ(moves.replaced.size(), 1);
        EXPECT_EQ(moves.replaced[0], QString::fromLatin1(CoverCropSourcePage::kSettingsLocation));
        EXPECT_FALSE(moves.extras[0].isValid());
        EXPECT_TRUE(moves.popped.isEmpty());
    }
}

// A failed read stays on the page with the error and "重试", which reads again.
TEST(CoverCropSourcePageTest, AFailedReadOffersToTryAgain)
{
    bool fail = true;
    CoverCropSourceMoves moves;
    CoverCropSourcePage page(coverCropSourceOf(QStringLiteral("https://media.example/c.png"), &fail), moves.navigation());
    AsyncBody *body = page.frame()->asyncBody();
    runUntil([&] { return body->status() == AsyncBody::Status::error; });
    EXPECT_TRUE(moves.replaced.isEmpty());
    // The flag has to change before the signal, since the retry calls the settings read again.
    fail = false;
    Q_EMIT body->retryRequested();
    runUntil([&] { return !moves.replaced.isEmpty(); });
    EXPECT_EQ(moves.replaced[0], QString::fromLatin1(CoverCropPage::kLocation));
}

// The crop of the current cover hands its cut to the settings page; leaving it without one pops it. A crop
// pushed by the settings pops with its cut.
TEST(CoverCropSourcePageTest, TheCropOfTheCurrentCoverGoesToTheSettings)
{
    // toSettings is the only difference between the pages built here: true sends a finished cut on
    // by replacing, false by popping.
    const auto cropPage = [](bool toSettings, CoverCropSourceMoves &moves) {
        const CoverCropRequest request { coverCropPicture(), QStringLiteral("4:3"), toSettings };
        return std::make_unique<CoverCropPage>(
            request, std::make_unique<CoverCropViewModel>(request.picture, request.ratio), moves.navigation());
    };
    {
        SCOPED_TRACE("left without a cover");
        CoverCropSourceMoves moves;
        const auto page = cropPage(true, moves);
        page->findChild<QToolButton *>(QStringLiteral("cover-crop-back"))->click();
        EXPECT_EQ(moves.popped.size(), 1);
        // value(0) gives an invalid QVariant for an empty list too, so the count above is what
        // proves the pop.
        EXPECT_FALSE(moves.popped.value(0).isValid());
        EXPECT_TRUE(moves.replaced.isEmpty());
    }
    {
        SCOPED_TRACE("done with the current cover");
        CoverCropSourceMoves moves;
        const auto page = cropPage(true, moves);
        page->doneButton()->click();
        // The wait allows the cut to be delivered after click() has returned; the back button
        // above is checked at once.
        runUntil([&] { return !moves.replaced.isEmpty(); });
        ASSERT_EQ(moves.replaced.size(), 1);
        EXPECT_EQ(moves.replaced[0], QString::fromLatin1(CoverCropSourcePage::kSettingsLocation));
        ASSERT_TRUE(moves.extras[0].canConvert<CroppedCover>());
        EXPECT_EQ(moves.extras[0].value<CroppedCover>().ratio, QStringLiteral("4:3"));
        EXPECT_FALSE(moves.extras[0].value<CroppedCover>().png.isEmpty());
        EXPECT_TRUE(moves.popped.isEmpty());
    }
    {
        SCOPED_TRACE("done with a picture the settings pushed");
        CoverCropSourceMoves moves;
        const auto page = cropPage(false, moves);
        page->doneButton()->click();
        runUntil([&] { return !moves.popped.isEmpty(); });
        ASSERT_EQ(moves.popped.size(), 1);
        EXPECT_TRUE(moves.popped[0].canConvert<CroppedCover>());
        EXPECT_TRUE(moves.replaced.isEmpty());
    }
}

} // namespace
