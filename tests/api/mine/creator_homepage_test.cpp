/*
 * Checks how a creator's public homepage and its settings are read from JSON, and how changes to
 * both are written back. The first two tests call the decoders directly, where a malformed
 * document shows up as a JsonFormatError. The last one goes through the repository and a fake
 * server, compares the bodies and version headers sent, and expects the same kind of malformed
 * document to surface as an ApiException. Two helpers build lists of works and reduce decoded ones
 * to their ids, so that the expectations stay short.
 */
#include "api/mine/creator_homepage.h"
#include "api/mine/creator_homepage_settings.h"
#include "api/mine/network_mine_account_repository.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "support/run_task.h"
#include "utils/json_format_error.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

Json homepageWorks(std::initializer_list<int> postIds)
{
    Json list = Json::array();
    for (const int id : postIds)
        list.push_back(Json { { "post_id", id }, { "title", "作品" } });
    return list;
}

QList<qint64> homepagePostIds(const QList<CreatorFeaturedWork> &list)
{
    QList<qint64> ids;
    for (const CreatorFeaturedWork &work : list)
        ids << work.postId;
    return ids;
}

TEST(CreatorHomepageTest, KeepsWorksWithAPostIdAndTheSettingsAtMostThree)
{
    // The homepage drops the work with id 0 but has no upper limit: all five others stay, in their
    // order.
    EXPECT_EQ(
        homepagePostIds(CreatorHomepage::fromJson(Json { { "featured_works", homepageWorks({ 1, 0, 2, 3, 4, 5 }) } })
                            .featuredWorks),
        (QList<qint64> { 1, 2, 3, 4, 5 }));

    struct Case {
        const char *name;
        Json works;
        QList<qint64> expected;
    };
    // The first row fixes the order of the two steps. Cutting 7, 0, 8, 0, 9 to three entries first
    // would leave only 7 and 8 after the zeros are dropped; filtering first gives 7, 8, 9. A null
    // in the works column means that the key is left out of the document.
    const Case cases[] = {
        { "zero ids dropped before the cut", homepageWorks({ 7, 0, 8, 0, 9 }), { 7, 8, 9 } },
        { "first three of five", homepageWorks({ 1, 2, 3, 4, 5 }), { 1, 2, 3 } },
        { "missing", nullptr, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The links have to be present even though this test is about works, because settings
        // without them are refused.
        Json json { { "social_links", Json::object() } };
        if (!c.works.is_null())
            json["featured_works"] = c.works;
        EXPECT_EQ(homepagePostIds(CreatorHomepageSettings::fromJson(json).featuredWorks), c.expected);
    }
}

TEST(CreatorHomepageTest, SettingsReadTheirDefaultsLinksAndEntryCommunity)
{
    // One document covers several lenient readings at once: an absent crop ratio, a blank link, a
    // null entry community, and communities with no name, with id 0 and with the id as text.
    const CreatorHomepageSettings read = CreatorHomepageSettings::fromJson(Json {
        { "social_links", Json { { "weibo", "   " } } },
        { "entry_community_id", nullptr },
        { "available_communities",
            Json::array({ Json { { "id", 4 } }, Json { { "id", 0 }, { "name", "无" } },
                Json { { "id", "5" }, { "name", "摄影社" } } }) },
    });
    EXPECT_EQ(read.coverCropRatio, QStringLiteral("39:19"));
    // A link of nothing but spaces reads as not set, so the result equals an empty set of links.
    EXPECT_EQ(read.socialLinks, CreatorSocialLinks {});
    EXPECT_FALSE(read.entryCommunityId);
    // Three communities go in and two come out: the one with id 0 is dropped although it has a
    // name.
    ASSERT_EQ(read.availableCommunities.size(), 2);
    EXPECT_EQ(read.availableCommunities[0].name, QStringLiteral("社区"));
    EXPECT_EQ(read.availableCommunities[1].id, 5);

    // A value that is present but not a number becomes 0 and not an empty optional, so it stays
    // distinguishable from the null above.
    EXPECT_EQ(
        CreatorHomepageSettings::fromJson(Json { { "social_links", Json::object() }, { "entry_community_id", "abc" } })
            .entryCommunityId,
        std::optional<qint64>(0));
    // The links are the strict part of the settings: null, a string and a list are all refused,
    // and so is leaving the key out.
    for (const Json &links : { Json(nullptr), Json("x"), Json::array() }) {
        SCOPED_TRACE(links.dump());
        EXPECT_THROW((void)CreatorHomepageSettings::fromJson(Json { { "social_links", links } }), JsonFormatError);
    }
    EXPECT_THROW((void)CreatorHomepageSettings::fromJson(Json::object()), JsonFormatError);
}

// Both writes carry the version in quotes; the settings body keeps its order, leaves out what is not given and
// writes every link, a blank one as null.
TEST(CreatorHomepageTest, WritesSendTheirBodiesInOrderUnderTheVersion)
{
    NetworkClientFixture net;
    // A version alone is enough for a homepage answer, while the settings answer below also needs
    // its links object.
    net.server.on(QStringLiteral("PATCH"), QStringLiteral("/api/v1/me/creator-homepage"),
        FakeResponse::envelope(Json { { "version", 4 } }));
    net.server.on(QStringLiteral("PATCH"), QStringLiteral("/api/v1/me/creator-homepage-settings"),
        FakeResponse::envelope(Json { { "version", 9 }, { "social_links", Json::object() } }));
    NetworkMineAccountRepository repository(net.client());

    // 3 is the version sent and 4 the one in the reply, so the caller gets the server's new
    // version back, not its own.
    EXPECT_EQ(runTask(repository.updateCreatorHomepage(3, { 12, 5 }, QStringLiteral("  简介  "))).version, 4);
    // A copy, since the variable is assigned again for the next request.
    RecordedRequest sent = net.server.requests().last();
    EXPECT_EQ(sent.header("If-Match"), QByteArray("\"3\""));
    EXPECT_EQ(sent.json->dump(), R"({"intro":"简介","featured_post_ids":[12,5]})");

    // Gives the three links three different states: weibo is padded, bilibili is blank and
    // xiaohongshu is never set. The last two must look the same in the body.
    CreatorSocialLinks links;
    links.weibo = QStringLiteral(" wb ");
    links.bilibili = QStringLiteral("  ");
    EXPECT_EQ(runTask(repository.updateCreatorHomepageSettings(
                          QStringLiteral("as-1"), QStringLiteral("16:9"), 7, 8, { 3 }, links))
                  .version,
        9);
    sent = net.server.requests().last();
    EXPECT_EQ(sent.header("If-Match"), QByteArray("\"8\""));
    // The entry community is passed third but written last.
    EXPECT_EQ(sent.json->dump(),
        R"({"cover_asset_id":"as-1","cover_crop_ratio":"16:9","featured_post_ids":[3],)"
        R"("social_links":{"xiaohongshu":null,"weibo":"wb","bilibili":null},"entry_community_id":7})");

    (void)runTask(repository.updateCreatorHomepageSettings(
        std::nullopt, QStringLiteral("39:19"), std::nullopt, 8, {}, CreatorSocialLinks {}));
    // With no cover and no entry community, both keys vanish from the body. An empty list of works
    // is still written as [], so it isn't treated like a value that was not given.
    EXPECT_EQ(net.server.requests().last().json->dump(),
        R"({"cover_crop_ratio":"39:19","featured_post_ids":[],)"
        R"("social_links":{"xiaohongshu":null,"weibo":null,"bilibili":null}})");

    // The decoder itself throws JsonFormatError for missing links, and the repository has to turn
    // that into the error type its callers handle.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/creator-homepage-settings"),
        FakeResponse::envelope(Json { { "version", 1 } }));
    try {
        (void)runTask(repository.fetchCreatorHomepageSettings());
        ADD_FAILURE() << "settings without their links are refused";
    } catch (const ApiException &failure) {
        EXPECT_EQ(failure.type(), ApiExceptionType::invalidResponse);
    }
}

} // namespace
