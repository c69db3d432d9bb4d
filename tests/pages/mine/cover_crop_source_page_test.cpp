#include "pages/mine/cover_crop_source_page.h"

#include "components/common/async_body.h"
#include "components/common/nuvo_screen_frame.h"
#include "pages/mine/cover_crop_page.h"
#include "support/run_task.h"
#include "utils/client_error.h"
#include "viewmodels/creator/cover_crop_source_view_model.h"
#include "viewmodels/creator/cover_crop_view_model.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Where the page's navigation was sent.
struct CoverCropSourceMoves {
    QList<QPair<QString, QVariant>> replaced;
    QList<QVariant> popped;

    MinePageNavigation navigation()
    {
        MinePageNavigation navigation;
        navigation.pop = [this](const QVariant &result) { popped << result; };
        navigation.replace = [this](const QString &location, const QVariant &extra) { replaced.append({ location, extra }); };
        return navigation;
    }
};

std::shared_ptr<CoverCropSourceViewModel> coverCropSourceOf(QString cover, bool *fail = nullptr)
{
    CoverCropSourceViewModel::Dependencies d;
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
        EXPECT_EQ(moves.replaced[0].first, QString::fromLatin1(CoverCropPage::kLocation));
        ASSERT_TRUE(moves.replaced[0].second.canConvert<CoverCropRequest>());
        const CoverCropRequest request = moves.replaced[0].second.value<CoverCropRequest>();
        EXPECT_TRUE(request.toSettings);
        EXPECT_EQ(request.ratio, QStringLiteral("4:3"));
        EXPECT_EQ(QImage::fromData(request.picture).size(), QSize(40, 30));
    }
    {
        CoverCropSourceMoves moves;
        CoverCropSourcePage page(coverCropSourceOf(QString()), moves.navigation());
        runUntil([&] { return !moves.replaced.isEmpty(); });
        ASSERT_EQ(moves.replaced.size(), 1);
        EXPECT_EQ(moves.replaced[0].first, QString::fromLatin1(CoverCropSourcePage::kSettingsLocation));
        EXPECT_FALSE(moves.replaced[0].second.isValid());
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
    fail = false;
    Q_EMIT body->retryRequested();
    runUntil([&] { return !moves.replaced.isEmpty(); });
    EXPECT_EQ(moves.replaced[0].first, QString::fromLatin1(CoverCropPage::kLocation));
}

// The crop of the current cover hands its cut to the settings page; leaving it without one pops it.
TEST(CoverCropSourcePageTest, TheCropOfTheCurrentCoverGoesToTheSettings)
{
    CoverCropSourceMoves moves;
    const MinePageNavigation crop = CoverCropSourcePage::toSettings(moves.navigation());
    crop.close();
    EXPECT_EQ(moves.popped.size(), 1);
    EXPECT_TRUE(moves.replaced.isEmpty());
    const CroppedCover cover { QByteArray("png"), QStringLiteral("1:1") };
    crop.close(QVariant::fromValue(cover));
    ASSERT_EQ(moves.replaced.size(), 1);
    EXPECT_EQ(moves.replaced[0].first, QString::fromLatin1(CoverCropSourcePage::kSettingsLocation));
    EXPECT_EQ(moves.replaced[0].second.value<CroppedCover>(), cover);
}

} // namespace
