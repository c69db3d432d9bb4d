/*
 * Checks the short activity notes shown for creators: the label for how long ago something was
 * published, the decoding of a summary, and the repository that fetches summaries. Decoding drops
 * the part it cannot use and keeps the rest. The repository answers with an empty list, and no
 * error, when its callback says it is not usable or when the server has refused the method with a
 * 405. The first tests are pure calls, and the last one uses a fake server to count what was
 * really sent.
 */
#include "api/client/network_client_fixture.h"
#include "api/creator/hall_summary_repository.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

using namespace std::chrono_literals;
using namespace testsupport;

namespace {

TEST(HallSummaryTest, PublishedLabel)
{
    // A fixed present keeps the ages exact, so the cases can sit right on the borders between
    // units.
    const Instant now = Instant::fromMicros(1'704'067'200'000'000);
    // Units are rounded down: 59 minutes 59 seconds gives 59 minutes, and 50 hours gives 2 days.
    // The value -1s puts the publication in the future, which gives no label instead of the one
    // for just now.
    const std::vector<std::pair<std::chrono::seconds, std::optional<QString>>> cases = {
        { 0s, QStringLiteral("刚刚") },
        { 59s, QStringLiteral("刚刚") },
        { 60s, QStringLiteral("1分钟前") },
        { 59min + 59s, QStringLiteral("59分钟前") },
        { 23h + 59min, QStringLiteral("23小时前") },
        { 24h, QStringLiteral("1天前") },
        { 50h, QStringLiteral("2天前") },
        { -1s, std::nullopt },
    };
    for (const auto &[ago, label] : cases) {
        SCOPED_TRACE(ago.count());
        EXPECT_EQ(hallPublishedLabel(now - ago, now), label);
    }
}

TEST(HallSummaryTest, DecodingIsLenient)
{
    struct Case {
        const char *json;
        std::optional<QString> label;
        std::chrono::microseconds validFor;
    };
    // A validity of 600 seconds is cut to 60, while 10.5 keeps its fraction as 10,500,000
    // microseconds. Zero, negative or textual seconds, an unknown bucket and a login that is not
    // an object all give no label and zero validity, so the two fields fall together.
    const std::vector<Case> cases = {
        { R"({"recent_login":{"bucket":"within_15m","valid_for_seconds":600}})", QStringLiteral("15分钟内登录"), 60s },
        { R"({"recent_login":{"bucket":"within_30m","valid_for_seconds":10.5}})", QStringLiteral("30分钟内登录"),
            10'500'000us },
        { R"({"recent_login":{"bucket":"within_15m","valid_for_seconds":0}})", std::nullopt, 0us },
        { R"({"recent_login":{"bucket":"within_15m","valid_for_seconds":-3}})", std::nullopt, 0us },
        { R"({"recent_login":{"bucket":"within_15m","valid_for_seconds":"10"}})", std::nullopt, 0us },
        { R"({"recent_login":{"bucket":"yesterday","valid_for_seconds":10}})", std::nullopt, 0us },
        { R"({"recent_login":"within_15m"})", std::nullopt, 0us },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const HallSummary summary = HallSummary::fromJson(Json::parse(c.json));
        EXPECT_EQ(summary.recentLoginLabel, c.label);
        EXPECT_EQ(summary.recentLoginValidFor, c.validFor);
    }

    const HallSummary full = HallSummary::fromJson(Json::parse(R"({"creator_id":"12","activity":{
        "published_posts_7d":2.7,"published_posts_30d":5,"last_published_at":"2024-01-01T00:00:00Z",
        "latest_post_state":"available","latest_post":{"id":"9","title":"新作"}}})"));
    EXPECT_EQ(full.creatorId, 12);
    ASSERT_TRUE(full.activity);
    // The count 2.7 is cut down to 2, not rounded to 3, and ids are accepted as text.
    EXPECT_EQ(full.activity->publishedPosts7d, 2);
    EXPECT_EQ(full.activity->latestPostId, 9);
    EXPECT_EQ(full.activity->latestPostTitle, QStringLiteral("新作"));
    EXPECT_EQ(full.activity->lastPublishedAt, Instant::parseIso(QStringLiteral("2024-01-01T00:00:00Z")));

    // An id that cannot be read becomes 0 instead of failing the summary.
    EXPECT_EQ(HallSummary::fromJson(Json::parse(R"({"creator_id":"abc"})")).creatorId, 0);
    // One bad count drops the activity as a whole, although the other count is valid.
    EXPECT_FALSE(HallSummary::fromJson(Json::parse(R"({"activity":{"published_posts_7d":-1,
        "published_posts_30d":5,"latest_post_state":"none"}})")).activity);
    // A state outside the known ones has the same effect, even with good counts.
    EXPECT_FALSE(HallSummary::fromJson(Json::parse(R"({"activity":{"published_posts_7d":1,
        "published_posts_30d":5,"latest_post_state":"deleted"}})")).activity);
    // The state decides over the data: with "none" the post sent along is ignored, while the
    // counts are kept.
    const HallSummary none = HallSummary::fromJson(Json::parse(R"({"activity":{"published_posts_7d":1,
        "published_posts_30d":5,"latest_post_state":"none","latest_post":{"id":3,"title":"t"}}})"));
    ASSERT_TRUE(none.activity);
    EXPECT_EQ(none.activity->latestPostId, std::nullopt);
    EXPECT_EQ(none.activity->latestPostTitle, std::nullopt);
}

TEST(HallSummaryRepositoryTest, SendsTheIdsAndStopsAfterA405)
{
    NetworkClientFixture f;
    bool usable = true;
    // The callback holds a reference to the local flag, so the test can switch the repository off
    // and on without building a new one.
    NetworkHallSummaryRepository repository(f.client(), [&usable] { return usable; });
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creator-hall-summaries"),
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "creator_id", 3 } } }) } }));

    // The ids are out of order on purpose: they must be sent as 3,1,2 and not sorted.
    const QList<HallSummary> first = runTask(repository.fetch({ 3, 1, 2 }, true));
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first.front().creatorId, 3);
    const RecordedRequest &sent = f.server.requests().back();
    // Decoded before comparing, so it does not matter whether the commas were sent encoded.
    const QList<std::pair<QString, QString>> query = QUrlQuery(sent.rawQuery).queryItems(QUrl::FullyDecoded);
    const QList<std::pair<QString, QString>> expected = { { QStringLiteral("creator_ids"), QStringLiteral("3,1,2") },
        { QStringLiteral("include_activity"), QStringLiteral("true") } };
    EXPECT_EQ(query, expected);

    // While the flag is off, a fetch gives an empty list and the request count stays at 1.
    usable = false;
    EXPECT_TRUE(runTask(repository.fetch({ 4 }, false)).isEmpty());
    EXPECT_EQ(f.server.requests().size(), 1);

    // Switched on again first, so that the empty results below come from the 405 and not from the
    // flag.
    usable = true;
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creator-hall-summaries"),
        FakeResponse::json(405, Json::object()));
    EXPECT_TRUE(runTask(repository.fetch({ 5 }, false)).isEmpty());
    EXPECT_TRUE(runTask(repository.fetch({ 6 }, false)).isEmpty());
    // The fetch for 5 was sent and met the 405, and the one for 6 was not sent any more. With the
    // very first fetch that makes two requests.
    EXPECT_EQ(f.server.requests().size(), 2);
}

} // namespace
