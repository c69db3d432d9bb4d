/*
 * Checks how the homepage's current cover is fetched for cropping. A load reads the settings
 * first, then the picture at the cover address found there, and ends in one of three steps: ready
 * with PNG bytes and the saved ratio, nothing when there is no cover, or failed with a fixed text.
 * The fakes stand in for both reads and note the addresses asked for.
 */
#include "viewmodels/creator/cover_crop_source_view_model.h"

#include "support/run_task.h"
#include "utils/client_error.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The settings and pictures a crop of the current cover reads, each answer set by the test.
struct CoverCropSourceFakes {
    CreatorHomepageSettings settings;
    bool settingsFail = false;
    bool pictureFails = false;
    QImage picture = QImage(QSize(60, 20), QImage::Format_RGB32);
    QStringList asked;

    // The lambdas hold a pointer to this object, so the fakes must outlive the view model; each
    // test declares them first.
    CoverCropSourceViewModel::Dependencies dependencies()
    {
        CoverCropSourceViewModel::Dependencies d;
        d.settings = [this]() -> QCoro::Task<CreatorHomepageSettings> {
            if (settingsFail)
                throw ClientError::pictureState(QStringLiteral("settings down"));
            // A copy: every load reads the same settings.
            const CreatorHomepageSettings answer = settings;
            co_return answer;
        };
        d.picture = [this](QString address) -> QCoro::Task<QImage> {
            // Noted before the failure check, so a transfer that fails is still listed as asked
            // for.
            asked << address;
            if (pictureFails)
                throw ClientError::pictureState(QStringLiteral("transfer failed"));
            co_return picture;
        };
        return d;
    }
};

// The spaces around the address are trimmed before the picture is asked for. The ratio is the
// saved "16:9" although the picture is 60 x 20, or 3:1, so it is not measured from the picture.
// PNG is lossless, which allows the exact colour check.
TEST(CoverCropSourceViewModelTest, TheCurrentCoverIsReadAtItsRatioAsPngBytes)
{
    CoverCropSourceFakes fakes;
    fakes.settings.coverUrl = QStringLiteral("  https://media.example/covers/7.png ");
    fakes.settings.coverCropRatio = QStringLiteral("16:9");
    fakes.picture.fill(Qt::darkGreen);
    CoverCropSourceViewModel holder(fakes.dependencies());
    runTask(holder.load());
    EXPECT_EQ(holder.state().step, CoverCropSourceState::Step::ready);
    EXPECT_EQ(fakes.asked, QStringList { QStringLiteral("https://media.example/covers/7.png") });
    EXPECT_EQ(holder.state().ratio, QStringLiteral("16:9"));
    QImage read;
    ASSERT_TRUE(read.loadFromData(holder.state().picture, "PNG"));
    EXPECT_EQ(read.size(), QSize(60, 20));
    EXPECT_EQ(read.pixelColor(5, 5), QColor(Qt::darkGreen));
}

// A homepage without a cover (none, or a blank address) has nothing to crop, and no picture is asked for.
TEST(CoverCropSourceViewModelTest, AHomepageWithoutACoverHasNothingToCrop)
{
    for (const QString &cover : { QString(), QStringLiteral("   ") }) {
        SCOPED_TRACE(cover.toStdString());
        CoverCropSourceFakes fakes;
        fakes.settings.coverUrl = cover;
        CoverCropSourceViewModel holder(fakes.dependencies());
        runTask(holder.load());
        EXPECT_EQ(holder.state().step, CoverCropSourceState::Step::nothing);
        EXPECT_TRUE(fakes.asked.isEmpty());
        EXPECT_TRUE(holder.state().picture.isEmpty());
    }
}

// A failed read of the settings or of the picture shows the failure text; loading again reads both again.
TEST(CoverCropSourceViewModelTest, AFailedReadShowsTheFailureAndLoadsAgain)
{
    for (const bool settingsFail : { true, false }) {
        SCOPED_TRACE(settingsFail ? "settings" : "picture");
        CoverCropSourceFakes fakes;
        fakes.settings.coverUrl = QStringLiteral("https://media.example/covers/7.png");
        // Exactly one of the two reads fails in each pass, so both ways into the failed step are
        // covered.
        fakes.settingsFail = settingsFail;
        fakes.pictureFails = !settingsFail;
        CoverCropSourceViewModel holder(fakes.dependencies());
        runTask(holder.load());
        EXPECT_EQ(holder.state().step, CoverCropSourceState::Step::failed);
        // The page shows its own fixed text, not the "settings down" or "transfer failed" that was
        // thrown.
        EXPECT_EQ(holder.state().message, CoverCropSourceViewModel::kFailureText);
        fakes.settingsFail = fakes.pictureFails = false;
        // The same view model is used again: a failure must not stop a later load from reaching
        // ready.
        runTask(holder.load());
        EXPECT_EQ(holder.state().step, CoverCropSourceState::Step::ready);
        EXPECT_FALSE(holder.state().picture.isEmpty());
    }
}

} // namespace
