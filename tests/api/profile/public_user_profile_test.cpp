/*
 * Checks the decoding of a public profile and the requests that fetch a profile and its posts.
 * Most members are lenient and fall back to defaults, while relationship, direct_chat and
 * recent_posts have to be objects or the fetch fails. The decoding tests start from one minimal
 * valid profile and change a single member at a time. The repository test sends requests to a fake
 * server and checks the errors, the paging cursor and the query.
 */
#include "api/profile/network_public_user_profile_repository.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/profile/public_user_profile.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The three objects are what a valid answer cannot lack; the members left out, such as the
// nickname, let the tests see the defaults.
Json publicProfileJson()
{
    // The platform marks the comment rules its posts follow beside them.
    return Json { { "id", 7 }, { "relationship", Json::object() }, { "direct_chat", Json::object() },
        { "recent_posts", Json { { "items", Json::array() }, { "has_more", false } } }, { "comment_presentation", "v2" } };
}

// Replaces the whole member and does not merge, so a test that passes direct_chat must supply
// everything it needs inside it.
PublicUserProfile publicProfileWith(const char *key, const Json &value)
{
    Json data = publicProfileJson();
    data[key] = value;
    return PublicUserProfile::fromJson(data);
}

// Lenient members take their defaults; the name falls back only when missing or null.
TEST(PublicUserProfileTest, DecodesMembersLeniently)
{
    const PublicUserProfile bare = PublicUserProfile::fromJson(publicProfileJson());
    EXPECT_EQ(bare.id, 7);
    EXPECT_EQ(bare.nickname, QStringLiteral("CoBo 用户"));
    EXPECT_EQ(bare.relationship.state, QStringLiteral("none"));
    EXPECT_TRUE(bare.relationship.sourceLabel.isEmpty());
    EXPECT_FALSE(bare.directChat.canStart);
    EXPECT_FALSE(bare.creatorId);
    // Null counts as missing and gives the fallback name, but empty text is kept as it is. An id
    // that is no number becomes 0, and a count given as the text "12" is read as 12.
    EXPECT_EQ(publicProfileWith("nickname", nullptr).nickname, QStringLiteral("CoBo 用户"));
    EXPECT_EQ(publicProfileWith("nickname", "").nickname, QString());
    EXPECT_EQ(publicProfileWith("id", "abc").id, 0);
    EXPECT_EQ(publicProfileWith("post_count", "12").postCount, 12);

    // A creator id counts only when it is positive, as a number or as text; 0 and -3 give none, so
    // callers need not test for them.
    const struct {
        Json value;
        std::optional<qint64> creator;
    } creators[] = { { 42, 42 }, { "42", 42 }, { 0, std::nullopt }, { -3, std::nullopt }, { "x", std::nullopt } };
    for (const auto &row : creators) {
        SCOPED_TRACE(row.value.dump());
        EXPECT_EQ(publicProfileWith("creator_id", row.value).creatorId, row.creator);
    }

    // Only the first of the four entries survives. An entry that is not an object, one with an
    // empty name and one without a name are skipped without failing the list.
    const PublicUserProfile tagged = publicProfileWith("tags",
        Json::array({ Json { { "name", "摄影" } }, "bare", Json { { "name", "" } }, Json { { "code", "x" } } }));
    EXPECT_EQ(tagged.tags, QStringList { QStringLiteral("摄影") });
    EXPECT_TRUE(publicProfileWith("tags", "摄影").tags.isEmpty());
}

TEST(PublicUserProfileTest, ReadsTheDirectChatFlagStrictly)
{
    // The flag has its own rule: the number 1 and the text "TRUE" count as true, but the text "1"
    // and "yes" do not.
    const struct {
        Json canStart;
        bool expected;
    } rows[] = { { true, true }, { 1, true }, { "TRUE", true }, { "1", false }, { "yes", false }, { nullptr, false } };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.canStart.dump());
        const PublicUserProfile profile = publicProfileWith("direct_chat",
            Json { { "can_start", row.canStart }, { "target", Json { { "im_user_id", " u9 " } } } });
        EXPECT_EQ(profile.directChat.canStart, row.expected);
        // The user id arrives as " u9 " and is trimmed, whatever the flag says.
        EXPECT_EQ(profile.directChat.imUserId, QStringLiteral("u9"));
    }
    // A blank target leaves the flag on but gives no user id, so canStart alone does not mean that
    // there is someone to chat with.
    const PublicUserProfile blank = publicProfileWith(
        "direct_chat", Json { { "can_start", true }, { "target", Json { { "im_user_id", "  " } } } });
    EXPECT_TRUE(blank.directChat.canStart);
    EXPECT_FALSE(blank.directChat.imUserId);
    // A target that is text instead of an object is ignored, not treated as the id.
    EXPECT_FALSE(publicProfileWith("direct_chat", Json { { "target", "u9" } }).directChat.imUserId);
}

// The sample profile of the appearance preview is a literal of the same shape.
TEST(PublicUserProfileTest, DecodesThePreviewSample)
{
    const PublicUserProfile sample = PublicUserProfile::fromJson(Json { { "id", 0 }, { "nickname", "预览用户" },
        { "bio", "这里是个人简介" },
        { "tags", Json::array({ Json { { "code", "photo" }, { "name", "摄影" } } }) },
        { "relationship", Json { { "state", "none" }, { "source_label", "" } } },
        { "direct_chat", Json { { "can_start", true }, { "target", Json { { "im_user_id", "preview" } } } } },
        { "recent_posts", Json { { "items", Json::array() }, { "has_more", false } } } });
    EXPECT_EQ(sample.nickname, QStringLiteral("预览用户"));
    EXPECT_EQ(sample.tags, QStringList { QStringLiteral("摄影") });
    EXPECT_EQ(sample.directChat.imUserId, QStringLiteral("preview"));
    EXPECT_TRUE(sample.recentPosts.items.isEmpty());
    EXPECT_FALSE(sample.recentPosts.hasMore);
}

// The objects the page cannot do without fail the answer as an invalid response; the requests carry only what
// they need.
TEST(NetworkPublicUserProfileRepositoryTest, RefusesAnswersWithoutTheirObjectsAndPagesByCursor)
{
    NetworkClientFixture net;
    NetworkPublicUserProfileRepository repository(net.client());
    // Each of the three keys is tried twice: null removes it from the answer, and "x" puts text
    // where an object belongs. All six answers must be refused.
    for (const char *key : { "relationship", "direct_chat", "recent_posts" }) {
        for (const Json &value : { Json(nullptr), Json("x") }) {
            SCOPED_TRACE(std::string(key) + " " + value.dump());
            Json data = publicProfileJson();
            if (value.is_null())
                data.erase(key);
            else
                data[key] = value;
            // Registered anew in each round, so that the fetch sees this round's answer and not
            // the last one.
            net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/users/7/profile"), FakeResponse::envelope(data));
            try {
                (void)runTask(repository.fetchProfile(7));
                ADD_FAILURE() << "accepted";
            } catch (const ApiException &failure) {
                EXPECT_EQ(failure.type(), ApiExceptionType::invalidResponse);
            }
        }
    }
    // The posts stand under "list" here instead of "items", and both names must be read.
    Json withPosts = publicProfileJson();
    withPosts["recent_posts"] = Json { { "list", Json::array({ Json { { "id", 31 } } }) }, { "next_cursor", "c2" },
        { "has_more", true } };
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/users/7/profile"), FakeResponse::envelope(withPosts));
    const PublicUserProfile profile = runTask(repository.fetchProfile(7));
    ASSERT_EQ(profile.recentPosts.items.size(), 1);
    EXPECT_EQ(profile.recentPosts.items.first().id, 31);
    EXPECT_EQ(profile.recentPosts.nextCursor, QStringLiteral("c2"));
    using Query = QList<QPair<QString, QString>>;
    // The client adds the comment rules to every posts path by itself; the repository asks only for its own.
    const auto ownQuery = [&net] {
        // Works on a copy of the last request's query, so the recorded request keeps the parameter
        // that is removed here.
        Query query = net.server.requests().last().query;
        query.removeIf([](const QPair<QString, QString> &item) { return item.first == QStringLiteral("comment_presentation"); });
        return query;
    };
    EXPECT_TRUE(ownQuery().isEmpty());

    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/users/7/posts"),
        FakeResponse::envelope(Json { { "items", Json::array() }, { "has_more", false }, { "comment_presentation", "v2" } }));
    (void)runTask(repository.fetchPosts(7, QString()));
    // An empty cursor asks for the first page and is left out of the query, so only the limit of
    // 20 remains.
    EXPECT_EQ(ownQuery(), (Query { { QStringLiteral("limit"), QStringLiteral("20") } }));
    (void)runTask(repository.fetchPosts(7, QStringLiteral("a b/c")));
    // The cursor holds a space and a slash to show that it reaches the server intact. With the
    // size of 2, the limit is the only other parameter, and contains leaves their order open.
    const Query paged = ownQuery();
    EXPECT_EQ(paged.size(), 2);
    EXPECT_TRUE(paged.contains(QPair<QString, QString>(QStringLiteral("cursor"), QStringLiteral("a b/c"))));
}

} // namespace
