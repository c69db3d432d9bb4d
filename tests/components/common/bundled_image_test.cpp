#include "components/common/bundled_image.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

bool anyImagePluginMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

TEST(BundledImageTest, APngLoadsNoImagePlugin)
{
    // Only meaningful in a process that has not read a picture of a plugin's format yet: this test comes first
    // in its file, and the brand test before it reads through BundledImage as well.
    if (anyImagePluginMapped())
        GTEST_SKIP() << "an earlier test loaded the image plugins";
    ASSERT_FALSE(BundledImage::read(QStringLiteral(":/assets/images/brand/marovane_logo.png")).isNull());
    EXPECT_FALSE(anyImagePluginMapped());
}

TEST(BundledImageTest, ReadsEachFormatOfTheBundleAndNullForAMissingPicture)
{
    struct Row {
        const char *path;
        QSize size;
    };
    for (const Row &row : { Row { ":/assets/images/brand/marovane_logo.png", QSize(160, 160) },
             Row { ":/assets/images/brand/marovane_wordmark.png", QSize(492, 112) },
             Row { ":/assets/images/avatar/avatar_xianxia_01.webp", QSize(256, 256) },
             Row { ":/assets/images/optimized/figma/home_banner.webp", QSize(1440, 360) },
             Row { ":/assets/images/brand/missing.png", QSize(0, 0) } }) {
        SCOPED_TRACE(row.path);
        const QString path = QString::fromLatin1(row.path);
        EXPECT_EQ(BundledImage::read(path).size(), row.size);
        EXPECT_EQ(BundledImage::pixmap(path).size(), row.size);
    }
}

} // namespace
