/*
 * Checks how the settings of a changeable id are decoded and how the repository reads and changes
 * them over HTTP. The decoding tests work on bare JSON, where a count of the wrong kind throws
 * JsonTypeError. The repository test shows the same error arriving through the client as an
 * ApiException.
 */
#include "api/profile/network_cobo_id_repository.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/profile/cobo_id_settings.h"
#include "support/run_task.h"
#include "utils/json_type_error.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Only the JSON true allows a change; the two counts are numbers (truncated) or absent; a time that is no time is
// none.
TEST(CoboIdSettingsTest, DecodesTheRulesLeniently)
{
    // An empty object is a valid answer: it equals the default settings, whose cooldown is 180
    // days.
    const CoboIdSettings empty = CoboIdSettings::fromJson(Json::object());
    EXPECT_EQ(empty, CoboIdSettings {});
    EXPECT_EQ(empty.cooldownDays, 180);

    // Several lenient rules at once: the numeric id 12345 becomes text, 30.9 days become 30, and
    // the empty time gives none.
    const CoboIdSettings read = CoboIdSettings::fromJson(Json { { "cobo_id", 12345 }, { "can_change", "true" },
        { "cooldown_days", 30.9 }, { "next_change_at", "" }, { "profile_version", 4 } });
    EXPECT_EQ(read.coboId, QStringLiteral("12345"));
    EXPECT_FALSE(read.canChange);
    EXPECT_EQ(read.cooldownDays, 30);
    EXPECT_FALSE(read.nextChangeAt);
    EXPECT_EQ(read.profileVersion, 4);

    const CoboIdSettings timed
        = CoboIdSettings::fromJson(Json { { "can_change", true }, { "next_change_at", "2026-03-05T00:07:00Z" } });
    EXPECT_TRUE(timed.canChange);
    ASSERT_TRUE(timed.nextChangeAt);
    EXPECT_EQ(timed.nextChangeAt->toMillis(), QDateTime(QDate(2026, 3, 5), QTime(0, 7), Qt::UTC).toMSecsSinceEpoch());

    // Text is refused even when it spells a number, unlike the id above, which accepts either
    // kind.
    for (const char *key : { "cooldown_days", "profile_version" }) {
        SCOPED_TRACE(key);
        EXPECT_THROW((void)CoboIdSettings::fromJson(Json { { key, "30" } }), JsonTypeError);
    }
}

// The change sends both texts exactly as given; a count of the wrong kind is the client's invalid response.
TEST(NetworkCoboIdRepositoryTest, ReadsAndChangesTheIdAsGiven)
{
    NetworkClientFixture net;
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/cobo-id"),
        FakeResponse::envelope(Json { { "cobo_id", "xiaoyu" }, { "can_change", true } }));
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/cobo-id"),
        FakeResponse::envelope(Json { { "cobo_id", "River_2026" }, { "profile_version", 3 } }));
    NetworkCoboIdRepository repository(net.client());

    EXPECT_EQ(runTask(repository.fetch()).coboId, QStringLiteral("xiaoyu"));
    // The leading space is deliberate: it must reach the server untrimmed, as the expected body
    // below shows.
    const CoboIdSettings changed = runTask(repository.change(QStringLiteral(" River_2026"), QStringLiteral("xiaoyu")));
    EXPECT_EQ(changed.profileVersion, 3);
    const RecordedRequest sent = net.server.requests().last();
    // Stops the test here if the body was not JSON, because the next line dereferences it.
    ASSERT_TRUE(sent.json);
    EXPECT_EQ(sent.json->dump(), R"({"cobo_id":" River_2026","expected_current_id":"xiaoyu"})");
    EXPECT_TRUE(sent.header("Idempotency-Key").isEmpty());

    // Replaces the earlier GET answer, so the second fetch meets a count given as text.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/cobo-id"),
        FakeResponse::envelope(Json { { "cooldown_days", "30" } }));
    try {
        (void)runTask(repository.fetch());
        ADD_FAILURE() << "a count given as text is refused";
    } catch (const ApiException &failure) {
        EXPECT_EQ(failure.type(), ApiExceptionType::invalidResponse);
        EXPECT_EQ(failure.message(), QStringLiteral("服务器返回数据类型异常"));
    }
}

} // namespace
