/*
 * Checks that the two brand images can be read from the asset bundle with enough pixels and the
 * right shape, and that their widgets derive their size from the requested width or side.
 */
#include "components/common/bundled_image.h"
#include "components/common/marovane_logo.h"
#include "components/common/marovane_wordmark.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

TEST(MarovaneBrandTest, ImagesLoadFromTheAssetBundleWithTheirAspect)
{
    const QImage logo = BundledImage::read(QString::fromLatin1(MarovaneLogo::kAssetPath));
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.width(), logo.height());
    // Sharp at twice the size every screen shows it at.
    EXPECT_GE(logo.width(), 2 * MarovaneLogo::kDefaultSize);

    const QImage wordmark = BundledImage::read(QString::fromLatin1(MarovaneWordmark::kAssetPath));
    ASSERT_FALSE(wordmark.isNull());
    // The tolerance allows for an image whose pixel size only approximates 123 to 28, and 246 is
    // twice the nominal width.
    EXPECT_NEAR(double(wordmark.width()) / wordmark.height(), 123.0 / 28.0, 0.01);
    EXPECT_GE(wordmark.width(), 246);
}

TEST(MarovaneBrandTest, WordmarkHeightIsTheUnroundedRatio)
{
    struct Row {
        qreal width;
        qreal height;
    };
    // The heights are width * 28 / 123, rounded to two places: 110 gives 25.04.
    for (const Row &row : { Row { 110, 25.04 }, Row { 64, 14.57 }, Row { 76, 17.30 } }) {
        SCOPED_TRACE(row.width);
        MarovaneWordmark wordmark(row.width);
        EXPECT_NEAR(wordmark.wordmarkHeight(), row.height, 0.005);
        // Widget sizes are whole numbers, so both sides are rounded up and nothing is cut off: 110
        // by 25.04 becomes 110 by 26.
        EXPECT_EQ(wordmark.size(), QSize(qCeil(row.width), qCeil(row.height)));
        EXPECT_EQ(wordmark.accessibleName(), QStringLiteral("MaroVane"));
    }
}

TEST(MarovaneBrandTest, LogoIsSizeBySize)
{
    MarovaneLogo logo(80);
    EXPECT_EQ(logo.size(), QSize(80, 80));
    EXPECT_EQ(logo.accessibleName(), QStringLiteral("MaroVane"));
}

} // namespace
