/*
 * Follows one version number through the creator homepage and its settings. The version is read
 * once, each accepted PATCH raises it by one, and later requests name it as version, version + 1
 * or version + 2, so the order of the calls matters. The public creator page, read by a plain
 * user, then shows what the writes left.
 */
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

const QString kHomepage = QStringLiteral("/api/v1/me/creator-homepage");
const QString kSettings = QStringLiteral("/api/v1/me/creator-homepage-settings");

// Builds the If-Match header with the version inside double quotes, the form of an HTTP entity
// tag: 3 is sent as "3", quotes included.
QList<QPair<QByteArray, QByteArray>> ifMatch(qint64 version)
{
    return { { "If-Match", QByteArray("\"") + QByteArray::number(version) + "\"" } };
}

class CreatorHomepageTest : public ::testing::Test {
protected:
    PlatformHarness harness;
    const QString creator = harness.tokenFor(10004);
    const QString plain = harness.tokenFor(10001);
};

// The homepage and its settings share one version: a write names it, a stale one is refused with 40904, and what
// was saved is what the public creator page shows.
TEST_F(CreatorHomepageTest, VersionedWritesReachThePublicCreatorPage)
{
    const Answer homepage = harness.call("GET", kHomepage, Json(), creator);
    ASSERT_EQ(homepage.code(), 0) << homepage.body.constData();
    // The starting version is read and not assumed; the later ones are counted from it.
    const qint64 version = homepage.data()["version"].get<qint64>();
    EXPECT_EQ(harness.call("GET", kHomepage, Json(), plain).status, 403) << "only creators have a homepage";

    const Answer saved = harness.call("PATCH", kHomepage,
        Json { { "intro", "  新的简介 " }, { "featured_post_ids", Json::array({ 6, 4 }) } }, creator, ifMatch(version));
    ASSERT_EQ(saved.code(), 0) << saved.body.constData();
    EXPECT_EQ(saved.data()["intro"], "新的简介");
    EXPECT_EQ(saved.data()["featured_works"][0]["post_id"], 6);
    // The first write used this version up, so the same header is now stale.
    EXPECT_EQ(harness.call("PATCH", kHomepage, Json { { "intro", "x" }, { "featured_post_ids", Json::array() } }, creator,
                  ifMatch(version))
                  .code(),
        40904);
    // The version is current here, so the 400 is about the featured post and not about a stale
    // write.
    EXPECT_EQ(harness.call("PATCH", kHomepage, Json { { "intro", "x" }, { "featured_post_ids", Json::array({ 1 }) } },
                  creator, ifMatch(version + 1))
                  .status,
        400)
        << "a personal post is no featured work";

    const Answer settings = harness.call("GET", kSettings, Json(), creator);
    ASSERT_EQ(settings.code(), 0);
    // Exactly one higher: the two refused writes did not raise it, and the settings show the
    // version the homepage write produced.
    EXPECT_EQ(settings.data()["version"], version + 1);
    const Answer changed = harness.call("PATCH", kSettings,
        Json { { "cover_crop_ratio", "16:9" }, { "featured_post_ids", Json::array({ 4 }) },
            { "social_links", Json { { "xiaohongshu", nullptr }, { "weibo", " @阿青 " }, { "bilibili", nullptr } } } },
        creator, ifMatch(version + 1));
    ASSERT_EQ(changed.code(), 0) << changed.body.constData();
    EXPECT_EQ(changed.data()["cover_crop_ratio"], "16:9");
    EXPECT_EQ(changed.data()["social_links"]["weibo"], "@阿青");
    EXPECT_TRUE(changed.data()["social_links"]["bilibili"].is_null());

    const Answer page = harness.call("GET", QStringLiteral("/api/v1/creators/10004"), Json(), plain);
    ASSERT_EQ(page.code(), 0);
    EXPECT_EQ(page.data()["contacts"]["weibo"], "@阿青");
    // The homepage write featured posts 6 and 4, then the settings write named only 4. One pinned
    // work shows that the later list replaced the earlier one.
    EXPECT_EQ(page.data()["pinned_works"].size(), 1u);
    // After two accepted writes version + 2 is current, so this refusal is about the content.
    EXPECT_EQ(harness.call("PATCH", kSettings,
                  Json { { "cover_crop_ratio", "2:1" }, { "featured_post_ids", Json::array() }, { "social_links", Json::object() } },
                  creator, ifMatch(version + 2))
                  .status,
        400);
}

} // namespace
