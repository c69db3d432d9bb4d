/*
 * Checks how image references are rewritten: bundled asset paths resolve to optimized webp files,
 * and remote URLs lose a style query, are picked from candidate lists or move from http to https.
 * Two tests loop over pairs of input and expected output, and SCOPED_TRACE names the input in a
 * failure. Both tables also hold inputs that must come back unchanged. The tests share no state.
 */
#include "constants/images/optimized_image_assets.h"
#include "utils/image_urls.h"

#include <gtest/gtest.h>

namespace {

TEST(OptimizedImageAssetsTest, ResolvesListedPicturesAndLeavesOthers)
{
    // The result depends on a list of paths and not just on the extension: member_frame_06 is
    // listed, while member_frame_07 is not and keeps its png. Several sources may share one
    // target, and a path already under optimized can itself be redirected, as activity_hero.webp
    // shows.
    const QList<std::pair<QString, QString>> cases = {
        { "assets/images/figma/home_creator_2.png", "assets/images/optimized/figma/mine_avatar.webp" },
        { "assets/images/figma/discover_post_1b.png", "assets/images/optimized/figma/home_banner.webp" },
        { "assets/images/optimized/figma/activity_hero.webp", "assets/images/optimized/figma/home_banner.webp" },
        { "assets/images/figma/wechat.png", "assets/images/optimized/figma/wechat.webp" },
        { "assets/images/figma/not_listed.png", "assets/images/figma/not_listed.png" },
        { "assets/images/guide/guide_illustration_3.png", "assets/images/optimized/guide/guide_illustration_3.webp" },
        { "assets/images/membership_frames/v2/member_frame_06.png",
            "assets/images/optimized/membership_frames/v2/member_frame_06.webp" },
        { "assets/images/membership_themes/v2/selection_sun.png",
            "assets/images/optimized/membership_themes/v2/selection_sun.webp" },
        { "assets/images/membership_frames/v2/member_frame_07.png",
            "assets/images/membership_frames/v2/member_frame_07.png" },
        { "assets/images/brand/marovane_logo.png", "assets/images/brand/marovane_logo.png" },
        { "assets/images/guide/guide_illustration_3.webp", "assets/images/guide/guide_illustration_3.webp" },
    };
    for (const auto &[path, expected] : cases) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(OptimizedImageAssets::resolve(path), expected);
    }
}

TEST(ImageUrlsTest, OriginalOssStyleUrlDropsOnlyASingleStyleQuery)
{
    // These two lengths straddle the limit for a style name: 63 characters are stripped with the
    // query, 64 leave the URL untouched.
    const QString style63 = QString(63, QLatin1Char('a'));
    const QString style64 = QString(64, QLatin1Char('a'));
    // The style must be the whole query of an http or https URL without user info or fragment.
    // Otherwise the URL stays whole, so a second parameter such as b=1 is not lost.
    const QList<std::pair<QString, QString>> cases = {
        { " https://cdn.example.com/p/1.jpg?x-oss-process=style/thumb_480 ", "https://cdn.example.com/p/1.jpg" },
        { "http://cdn.example.com/p/1.jpg?x-oss-process=style/" + style63, "http://cdn.example.com/p/1.jpg" },
        { "https://cdn.example.com/p/1.jpg?x-oss-process=style/" + style64,
            "https://cdn.example.com/p/1.jpg?x-oss-process=style/" + style64 },
        { "https://cdn.example.com/1.jpg?x-oss-process=style/a&b=1", "https://cdn.example.com/1.jpg?x-oss-process=style/a&b=1" },
        { "https://cdn.example.com/1.jpg?x-oss-process=style/a&x-oss-process=style/b",
            "https://cdn.example.com/1.jpg?x-oss-process=style/a&x-oss-process=style/b" },
        { "https://cdn.example.com/1.jpg?x-oss-process=style/a#top", "https://cdn.example.com/1.jpg?x-oss-process=style/a#top" },
        { "https://u:p@cdn.example.com/1.jpg?x-oss-process=style/a", "https://u:p@cdn.example.com/1.jpg?x-oss-process=style/a" },
        { "https://cdn.example.com/1.jpg?x-oss-process=image/resize", "https://cdn.example.com/1.jpg?x-oss-process=image/resize" },
        { "ftp://cdn.example.com/1.jpg?x-oss-process=style/a", "ftp://cdn.example.com/1.jpg?x-oss-process=style/a" },
        { "https://cdn.example.com/1.jpg", "https://cdn.example.com/1.jpg" },
        { "not a url", "not a url" },
    };
    for (const auto &[input, expected] : cases) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(originalOssStyleImageUrl(input), expected);
    }
}

TEST(ImageUrlsTest, FirstNonBlankAndTestBucketUpgrade)
{
    // The null variant and the blank text are skipped, and the winner is returned trimmed.
    EXPECT_EQ(firstNonBlankImageUrl(QVariantList { QVariant(), QStringLiteral("  "), QStringLiteral(" b "), "c" }),
        QStringLiteral("b"));
    // An ideographic space is blank too, and with no candidate left the result is empty.
    EXPECT_EQ(firstNonBlankImageUrl(QList<std::optional<QString>> { std::nullopt, QString("\u3000") }), QString());

    // Taking the host from the constant keeps the expectations in step with it.
    const QString host = QString::fromLatin1(kTestOssBucketHost);
    EXPECT_EQ(secureTestOssUrl("http://" + host + "/a.png", host), "https://" + host + "/a.png");
    EXPECT_EQ(secureTestOssUrl("http://other.example.com/a.png", host), QStringLiteral("http://other.example.com/a.png"));
    EXPECT_EQ(secureTestOssUrl("https://" + host + "/a.png", host), "https://" + host + "/a.png");
}

} // namespace
