/*
 * Runs the home repository against a fake HTTP server and checks both the requests it sends and
 * the records it returns. Each test registers an answer, runs the repository's task to its end
 * with runTask, then looks at the newest recorded request, the decoded result or the exception.
 * One recorded reply of the whole home page is compared field by field under a clock set close to
 * the time of recording. Small handwritten answers cover the category parameter, the follow calls
 * and the fallbacks for odd values.
 */
#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/home/network_home_repository.h"
#include "support/fixture_file.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

#include <vector>

using namespace testsupport;

namespace {

// The order of the members matters, since C++ initialises them as declared: the client comes from
// f, and the repository from the client and the clock. GoogleTest builds a new fixture object for
// each test, so requests do not carry over between tests.
class NetworkHomeRepositoryTest : public ::testing::Test {
protected:
    NetworkClientFixture f;
    std::shared_ptr<NetworkClient> client = f.client();
    FakeClock clock;
    NetworkHomeRepository repository { client, clock };

    // Call this only after a request has been made, because back() on an empty list is undefined.
    const RecordedRequest &last() const { return f.server.requests().back(); }
};

TEST_F(NetworkHomeRepositoryTest, FetchHomeSendsTheCategoryExceptForRecommend)
{
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/home"),
        FakeResponse::envelope(Json { { "categories", Json::array({ Json { { "code", "game" } } }) },
            { "comment_presentation", "v2" } }));
    const HomeContent recommend = runTask(repository.fetchHome(QStringLiteral("recommend")));
    // One category from the server plus the fixed recommend tab.
    EXPECT_EQ(recommend.categories.size(), 2);
    EXPECT_EQ(last().method, QStringLiteral("GET"));
    EXPECT_EQ(last().path, QStringLiteral("/api/v1/home"));
    // The client asks for the version 2 comment presentation on every read that carries posts.
    EXPECT_EQ(last().rawQuery, QStringLiteral("comment_presentation=v2"));
    EXPECT_TRUE(last().body.isEmpty());

    // The ampersand is there to test escaping. Sent raw, it would end the category value at 游戏 and
    // add art as a query item of its own.
    runTask(repository.fetchHome(QStringLiteral("游戏&art")));
    EXPECT_EQ(last().path, QStringLiteral("/api/v1/home"));
    // Compared after decoding, so the check does not depend on how the client spells its percent
    // escapes.
    EXPECT_EQ(QUrlQuery(last().rawQuery).queryItemValue(QStringLiteral("category"), QUrl::FullyDecoded),
        QStringLiteral("游戏&art"));
    // The category and comment_presentation. An unescaped ampersand would make it 3.
    EXPECT_EQ(QUrlQuery(last().rawQuery).queryItems().size(), 2);
}

// The local platform's whole answer to GET "/home" for 林小雨, recorded in fixtures/home_reply.json at about
// 13:10 Beijing time on the day its posts carry.
TEST_F(NetworkHomeRepositoryTest, TheLocalPlatformsRecordedHomeReplyDecodesWhole)
{
    const QByteArray reply = fixtureFile(__FILE__, QStringLiteral("fixtures/home_reply.json"));
    // Ends the test here on an empty recording, before the decoder fails on it with a less telling
    // message.
    ASSERT_FALSE(reply.isEmpty());
    // The recording is already the complete answer, so it is served byte for byte instead of being
    // wrapped by envelope().
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/home"),
        FakeResponse::raw(200, reply, QByteArrayLiteral("application/json; charset=utf-8")));
    // 13:10 at +08:00 is 05:10 UTC, the present against which the labels below are worked out. The
    // fixture's repository uses another clock, so a second one is built here on the same client.
    // The dereference relies on the literal being a valid time.
    FakeClock recorded(*Instant::parseIso(QStringLiteral("2026-12-17T13:10:00.000+08:00")));
    NetworkHomeRepository recordedRepository { client, recorded };
    const HomeContent home = runTask(recordedRepository.fetchHome(QStringLiteral("recommend")));
    const QString media = QStringLiteral("http://127.0.0.1:47391/media/sample/");

    // The expected tabs in display order, headed by the fixed recommend tab.
    const std::vector<std::pair<QString, QString>> categories = { { "recommend", "推荐" }, { "photography", "摄影" },
        { "food", "美食" }, { "travel", "旅行" }, { "art", "插画" }, { "tech", "科技" }, { "fitness", "健身" },
        { "pets", "萌宠" }, { "books", "读书" }, { "music", "音乐" } };
    // Stops on a differing length, since the loop below indexes the decoded list by the expected
    // one.
    ASSERT_EQ(home.categories.size(), qsizetype(categories.size()));
    for (size_t i = 0; i < categories.size(); ++i)
        EXPECT_EQ(home.categories[qsizetype(i)], (HomeCategory { categories[i].first, categories[i].second })) << i;

    // Builds an expected banner whose picture address follows from its id: 601 gives home-601.png
    // under the media address.
    const auto banner = [&](qint64 id, const char *title, std::optional<QString> type, std::optional<QString> url,
                            std::optional<qint64> creator, std::optional<qint64> activity) {
        return HomeBanner { id, QString::fromUtf8(title), media + QStringLiteral("home-%1.png").arg(id), type, url,
            creator, activity };
    };
    // Each banner fills only the target that fits its type: an activity id, a creator id or a
    // link. The other two stay empty.
    EXPECT_EQ(home.banners,
        (QList<HomeBanner> {
            banner(601, "夏日随手拍 · 晒出你的夏天", QStringLiteral("activity"), std::nullopt, std::nullopt, 401),
            banner(602, "跟着山野阿青去看日照金山", QStringLiteral("creator"), std::nullopt, 10004, std::nullopt),
            banner(603, "MaroVane 社区公约", QStringLiteral("url"),
                QStringLiteral("https://www.marovane.com/community-guidelines"), std::nullopt, std::nullopt) }));
    EXPECT_EQ(home.categoryOperations,
        (QList<HomeBanner> {
            banner(611, "我的拿手菜挑战", QStringLiteral("activity"), std::nullopt, std::nullopt, 402) }));

    // The avatar address is derived from the id, and the fixed true before following is the
    // verified field.
    const auto creator
        = [&](qint64 id, const char *name, const char *tag, const char *intro, qint64 followers, bool following) {
              return HomeCreator { id, QString::fromUtf8(name), QString::fromUtf8(tag), QString::fromUtf8(intro),
                  media + QStringLiteral("avatar-%1.png").arg(id), followers, true, following };
          };
    // List equality compares position by position, so the server's order must survive decoding.
    EXPECT_EQ(home.featuredCreators,
        (QList<HomeCreator> { creator(10004, "山野阿青", "摄影 · 旅行",
                                  "风光摄影师，走过三十座山。相信好照片都是等出来的。", 12862, true),
            creator(10006, "旅行者苏苏", "旅行 · 摄影", "一个人的旅行，一群人的故事。去过四十个城市。", 15232, true),
            creator(10005, "王大厨", "美食", "家常菜也能做出仪式感。广州土著，爱喝早茶。", 9652, false),
            creator(10010, "团子的猫日记", "萌宠", "两只猫，一个家。团子和汤圆的日常。", 11080, false),
            creator(10007, "插画师墨白", "插画", "画画是我和世界对话的方式。每日一画，第 87 天。", 8122, true) }));

    // One expected post. The author value is checked against both creatorId and authorId, which
    // agree throughout this recording.
    struct Post {
        qint64 id;
        qint64 author;
        const char *name;
        const char *type;
        const char *publishedAt;
        const char *label;
        qint64 likes;
        qint64 comments;
        bool liked;
        bool bookmarked;
        bool following;
    };
    // Labels are whole hours rounded down from 05:10 UTC. Post 32 is about 63 minutes old and
    // reads as 1 hour; post 2, from 09:06 the day before, is a little over 20 hours old. All of
    // them lie about three and a half minutes past a full hour, so a clock set four minutes
    // earlier would lower every label by one.
    const std::vector<Post> posts = {
        { 32, 10010, "团子的猫日记", "community", "2026-12-17T04:06:30.893Z", "1小时前", 4, 3, false, false, false },
        { 18, 10007, "插画师墨白", "community", "2026-12-17T03:06:30.893Z", "2小时前", 6, 3, true, false, true },
        { 1, 10004, "山野阿青", "personal", "2026-12-17T02:06:30.893Z", "3小时前", 4, 5, true, true, true },
        { 28, 10009, "健身教练Kiki", "creator", "2026-12-17T01:06:30.893Z", "4小时前", 5, 3, true, false, false },
        { 7, 10005, "王大厨", "creator", "2026-12-17T00:06:30.893Z", "5小时前", 5, 4, false, true, false },
        { 23, 10008, "老周聊技术", "community", "2026-12-16T23:06:30.893Z", "6小时前", 5, 3, true, true, false },
        { 12, 10006, "旅行者苏苏", "community", "2026-12-16T21:06:30.893Z", "8小时前", 7, 4, true, true, true },
        { 39, 10012, "音乐人阿杰", "creator", "2026-12-16T19:06:30.893Z", "10小时前", 5, 2, false, true, false },
        { 36, 10011, "南风读书", "personal", "2026-12-16T17:06:30.893Z", "12小时前", 4, 2, true, false, false },
        { 2, 10004, "山野阿青", "community", "2026-12-16T09:06:30.893Z", "20小时前", 6, 2, true, false, true },
    };
    ASSERT_EQ(home.newCreatorPosts.size(), qsizetype(posts.size()));
    for (qsizetype i = 0; i < home.newCreatorPosts.size(); ++i) {
        const HomePost &post = home.newCreatorPosts[i];
        // QList is indexed with a signed type and std::vector with an unsigned one, hence the
        // cast.
        const Post &expected = posts[size_t(i)];
        SCOPED_TRACE(expected.id);
        EXPECT_EQ(post.id, expected.id);
        EXPECT_EQ(post.creatorId, expected.author);
        EXPECT_EQ(post.authorId, expected.author);
        EXPECT_EQ(post.creatorName, QString::fromUtf8(expected.name));
        EXPECT_EQ(post.avatarUrl, media + QStringLiteral("avatar-%1.png").arg(expected.author));
        EXPECT_EQ(post.coverUrl, media + QStringLiteral("post-%1-0.png").arg(expected.id));
        EXPECT_EQ(post.postType, QLatin1String(expected.type));
        EXPECT_EQ(post.publishedAt, QString::fromLatin1(expected.publishedAt));
        EXPECT_EQ(post.joinedLabel, QString::fromUtf8(expected.label));
        EXPECT_EQ(post.likeCount, expected.likes);
        EXPECT_EQ(post.commentCount, expected.comments);
        EXPECT_EQ(post.isLiked, expected.liked);
        EXPECT_EQ(post.isBookmarked, expected.bookmarked);
        EXPECT_EQ(post.isFollowing, expected.following);
        EXPECT_TRUE(post.verified);
        EXPECT_FALSE(post.title.isEmpty());
        EXPECT_FALSE(post.content.isEmpty());
    }
    // The loop only asks that title and content are not empty; the first post's texts are compared
    // in full.
    EXPECT_EQ(home.newCreatorPosts.front().title, QStringLiteral("团子今天学会了开柜门"));
    EXPECT_EQ(home.newCreatorPosts.front().content,
        QStringLiteral(
            "下班回家，发现零食柜的门开着，团子坐在旁边一脸无辜。 调了监控才发现，它是用爪子勾住门缝一点点拉开的。"
            "现在柜门已经加了儿童锁。"));
}

TEST_F(NetworkHomeRepositoryTest, ANonObjectDataFails)
{
    // The envelope itself is fine, but its data is a list where an object is required, which
    // reaches the caller as an ApiException.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/home"), FakeResponse::envelope(Json::array()));
    EXPECT_THROW(runTask(repository.fetchHome(QStringLiteral("recommend"))), ApiException);
}

TEST_F(NetworkHomeRepositoryTest, FollowWritesUseThePathAndReadTheAnswer)
{
    // Each value tests one reading rule: the id "0" gives way to the requested 42, the number 1 is
    // true, the text "9" becomes 9, and the text "true" for projection_pending is not a flag.
    f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/42"),
        FakeResponse::envelope(Json { { "creator_id", "0" }, { "is_following", 1 }, { "follower_count", "9" },
            { "changed", true }, { "projection_pending", "true" } }));
    // An empty answer is accepted: the id comes from the request, and the remaining fields end up
    // zero or false.
    f.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/me/followed-creators/42"),
        FakeResponse::envelope(Json::object()));

    const HomeFollowState followed = runTask(repository.setCreatorFollow(42, true));
    EXPECT_EQ(followed, (HomeFollowState { 42, true, 9, true, false }));
    EXPECT_EQ(last().method, QStringLiteral("PUT"));
    // The method and path carry the whole request, so both query and body must stay empty.
    EXPECT_EQ(last().rawQuery, QString());
    EXPECT_TRUE(last().body.isEmpty());

    const HomeFollowState unfollowed = runTask(repository.setCreatorFollow(42, false));
    EXPECT_EQ(unfollowed, (HomeFollowState { 42, false, 0, false, false }));
    EXPECT_EQ(last().method, QStringLiteral("DELETE"));
    EXPECT_EQ(last().path, QStringLiteral("/api/v1/me/followed-creators/42"));
    EXPECT_TRUE(last().body.isEmpty());
}

TEST_F(NetworkHomeRepositoryTest, FollowAnswerCreatorIdFallsBackToTheRequestedOne)
{
    // 42 is the requested id. Text that is no number, a missing key and 0 all fall back to it; 43
    // is a usable id and wins over the request.
    for (const Json &creatorId : { Json("abc"), Json(nullptr), Json(0), Json(43) }) {
        SCOPED_TRACE(creatorId.dump());
        Json data { { "changed", "true" } };
        // Null stands for leaving the key out, so that turn tests a missing creator_id rather than
        // an explicit null.
        if (!creatorId.is_null())
            data["creator_id"] = creatorId;
        // Registered again on every turn, because the answer changes while the route stays the
        // same.
        f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/42"), FakeResponse::envelope(data));
        const HomeFollowState state = runTask(repository.setCreatorFollow(42, true));
        EXPECT_EQ(state.creatorId, creatorId == Json(43) ? 43 : 42);
        EXPECT_FALSE(state.changed);
    }
}

} // namespace
