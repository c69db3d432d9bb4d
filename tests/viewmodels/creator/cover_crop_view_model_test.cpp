/*
 * Checks the cropping of a cover: the size of the cut picture, the choice of ratio and first
 * frame, and the finishing step. The view model takes encoded picture bytes and a ratio key, and
 * finish() turns a frame in picture coordinates into a PNG or a failure message.
 */
#include "viewmodels/creator/cover_crop_view_model.h"

#include "platform/media/cover_crop_renderer.h"
#include "support/run_task.h"
#include "utils/client_error.h"
#include "viewmodels/creator/cover_crop_ratio.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Encoded bytes are needed because the view model decodes its picture itself.
QByteArray pngOf(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The longer side is brought down to 2048, halves round away from zero, and no side is ever 0.
TEST(CoverCropTest, OutputSizes)
{
    // For 4000 x 1949 the scale is 2048 / 4000 = 0.512, and 1949 x 0.512 = 997.888 gives 998.
    // Smaller crops are not enlarged, and 0.4 would round to 0 but is raised to 1.
    const struct {
        QSizeF crop;
        QSize expected;
    } cases[] = {
        { QSizeF(4000, 1949), QSize(2048, 998) },
        { QSizeF(500, 500), QSize(500, 500) },
        { QSizeF(2048, 2048), QSize(2048, 2048) },
        { QSizeF(1949, 4000), QSize(998, 2048) },
        { QSizeF(8000, 2), QSize(2048, 1) },
        { QSizeF(0.4, 0.4), QSize(1, 1) },
        { QSizeF(100.5, 20.5), QSize(101, 21) },
    };
    for (const auto &row : cases)
        EXPECT_EQ(CoverCropRenderer::outputSize(row.crop), row.expected) << row.crop.width() << "x" << row.crop.height();
    // An infinite side has no usable scale, so it is refused with an error and gives no size.
    EXPECT_THROW((void)CoverCropRenderer::outputSize(QSizeF(qInf(), 10)), ClientError);
}

TEST(CoverCropTest, RatiosAndTheFirstFrame)
{
    QStringList keys;
    for (const CoverCropRatio &ratio : CoverCropRatio::all())
        keys << ratio.key;
    EXPECT_EQ(keys, (QStringList { "39:19", "19:39", "16:9", "9:16", "4:3", "3:4", "1:1" }));
    EXPECT_EQ(CoverCropRatio::initialKey(QStringLiteral("2:1")), QStringLiteral("39:19"));
    EXPECT_EQ(CoverCropRatio::initialKey(QStringLiteral("4:3")), QStringLiteral("4:3"));
    EXPECT_DOUBLE_EQ(CoverCropRatio::valueOf(QStringLiteral("39:19")), 2.0526315789473686);
    // The first frame is the largest centred one of the given ratio. A square in 4000 x 3000 takes
    // the full height and starts at (4000 - 3000) / 2 = 500; 16:9 in 1000 x 1000 takes the full
    // width, 562.5 high, from 218.75.
    EXPECT_EQ(CoverCropRatio::initialCrop(QSizeF(4000, 3000), 1.0), QRectF(500, 0, 3000, 3000));
    EXPECT_EQ(CoverCropRatio::initialCrop(QSizeF(1000, 1000), 16.0 / 9.0), QRectF(0, 218.75, 1000, 562.5));
}

// "完成" cuts off the UI loop and hands back the PNG and the ratio; a corrupt picture toasts and leaves the page
// ready to try again.
TEST(CoverCropTest, FinishingCutsThePictureOrReportsAFailure)
{
    CoverCropViewModel model(pngOf(QSize(4000, 1949)), QStringLiteral("16:9"));
    EXPECT_EQ(model.state().ratio, QStringLiteral("16:9"));
    model.chooseRatio(QStringLiteral("39:19"));
    // "2:1" is not among the listed keys, so the ratio still reads "39:19" afterwards.
    model.chooseRatio(QStringLiteral("2:1"));
    EXPECT_EQ(model.state().ratio, QStringLiteral("39:19"));
    EXPECT_FALSE(runTask(model.finish(std::nullopt))) << "no frame yet: nothing happens";
    EXPECT_TRUE(runTask(model.finish(QRectF(0, 0, 4000, 1949))));
    ASSERT_TRUE(model.state().result);
    EXPECT_EQ(model.state().result->ratio, QStringLiteral("39:19"));
    QImage cut;
    ASSERT_TRUE(cut.loadFromData(model.state().result->png, "PNG"));
    EXPECT_EQ(cut.size(), QSize(2048, 998));
    EXPECT_FALSE(model.state().processing);

    // The bytes are not decoded successfully, which comes out in finish(): a message is set, no
    // result is kept, and processing ends so that the page does not stay busy.
    CoverCropViewModel corrupt(QByteArray("not a picture"), QStringLiteral("1:1"));
    (void)runTask(corrupt.finish(QRectF(0, 0, 10, 10)));
    EXPECT_EQ(corrupt.state().message, CoverCropViewModel::kFailureText);
    EXPECT_FALSE(corrupt.state().processing);
    EXPECT_FALSE(corrupt.state().result);
}

} // namespace
