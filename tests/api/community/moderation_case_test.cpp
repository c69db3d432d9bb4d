/*
 * Checks how a moderation case is read from JSON and how the repository fetches a user's content
 * dispositions. The first tests feed literals to fromJson and look at the derived answers: whether
 * the content is hidden, which label is shown and whether a submission is allowed. The others run
 * the repository against the fake server, where a lookup by target turns a failure into an empty
 * result and a lookup by id throws.
 */
#include "api/client/network_client_fixture.h"
#include "api/community/moderation_case.h"
#include "api/community/network_community_moderation_repository.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;

namespace {

TEST(ModerationCaseTest, HiddenFollowsTheHoldBeforeTheAnswer)
{
    struct Row {
        Json json;
        bool hidden;
    };
    // A hold id that is present and not null means hidden, whatever its value: 0 counts even
    // beside "refer", and "h1" needs no action. Without one, only the action "hide" does.
    const std::vector<Row> rows = {
        {Json::object(), false},
        {Json {{"submission_action", "refer"}}, false},
        {Json {{"submission_action", "hide"}}, true},
        {Json {{"hold_moderation_id", nullptr}, {"submission_action", "refer"}}, false},
        {Json {{"hold_moderation_id", 0}, {"submission_action", "refer"}}, true},
        {Json {{"hold_moderation_id", "h1"}}, true},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ModerationCase::fromJson(rows[i].json).hidden, rows[i].hidden);
    }
}

TEST(ModerationCaseTest, StatusLabelsAndSubmitRules)
{
    struct Row {
        Json json;
        QString label;
        bool canSubmit;
    };
    // Submitting needs both the status "pending" and a JSON true in can_submit; the text "true" is
    // not enough, and "platform_pending" refuses even with true. A rejected case has two labels,
    // chosen by whether the content had been hidden. Empty and unknown statuses share one label.
    const std::vector<Row> rows = {
        {Json {{"status", "pending"}, {"can_submit", true}}, QStringLiteral("待社区处理"), true},
        {Json {{"status", "pending"}, {"can_submit", "true"}}, QStringLiteral("待社区处理"), false},
        {Json {{"status", "pending"}}, QStringLiteral("待社区处理"), false},
        {Json {{"status", "platform_pending"}, {"can_submit", true}}, QStringLiteral("平台审核中"), false},
        {Json {{"status", "confirmed"}}, QStringLiteral("平台已确认下架"), false},
        {Json {{"status", "rejected"}, {"submission_action", "hide"}}, QStringLiteral("平台已撤销隐藏"), false},
        {Json {{"status", "rejected"}}, QStringLiteral("平台未确认违规"), false},
        {Json {{"status", ""}}, QStringLiteral("状态待更新"), false},
        {Json {{"status", "archived"}}, QStringLiteral("状态待更新"), false},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const ModerationCase c = ModerationCase::fromJson(rows[i].json);
        EXPECT_EQ(c.statusLabel(), rows[i].label);
        EXPECT_EQ(c.canSubmit(), rows[i].canSubmit);
    }
}

TEST(ModerationCaseTest, ValuesAreReadLeniently)
{
    // One record mixes the lenient readings: " 0x10 " is trimmed and read as hexadecimal 16, the
    // number 7 becomes the text "7", and the missing target type becomes "post". A null reason
    // gives way to the note.
    const ModerationCase c = ModerationCase::fromJson(Json {{"id", "42"}, {"target_id", " 0x10 "}, {"title", 7},
        {"decision_reason", nullptr}, {"decision_reason_note", "备注"}, {"restored", 1},
        {"created_at", "2025-03-03T01:05:00Z"}, {"submitted_at", "soon"}, {"decided_at", nullptr}});
    EXPECT_EQ(c.id, 42);
    EXPECT_EQ(c.targetId, 16);
    EXPECT_EQ(c.targetType, QStringLiteral("post"));
    EXPECT_EQ(c.title, QStringLiteral("7"));
    EXPECT_EQ(c.decisionReason, QStringLiteral("备注"));
    EXPECT_FALSE(c.restored) << "only the JSON true counts";
    ASSERT_TRUE(c.createdAt);
    // The time is written back with milliseconds, which the input did not have.
    EXPECT_EQ(c.createdAt->toIsoUtc(), QStringLiteral("2025-03-03T01:05:00.000Z"));
    // Text that is not a time gives no value, just as null does.
    EXPECT_FALSE(c.submittedAt);
    EXPECT_FALSE(c.decidedAt);
    EXPECT_EQ(ModerationCase::fromJson(Json {{"decision_reason", ""}, {"decision_reason_note", "备注"}}).decisionReason,
        QString()) << "an empty reason wins over the note";
}

TEST(ModerationCaseTest, TheDispositionReadAsksForThePostAndFallsBackToNone)
{
    testsupport::NetworkClientFixture net;
    NetworkCommunityModerationRepository repository(net.client());
    const QString path = QStringLiteral("/api/v1/me/content-dispositions");
    // Only a list that starts with an object gives a case. In the fourth row the first entry is a
    // text, and the valid object after it is not used instead. Data of the wrong shape and an HTTP
    // 500 also give none.
    const std::vector<std::pair<FakeResponse, bool>> cases = {
        {FakeResponse::envelope(Json {{"items", Json::array({Json {{"id", 15}, {"status", "confirmed"}}})}}), true},
        {FakeResponse::envelope(Json {{"items", Json::array()}}), false},
        {FakeResponse::envelope(Json {{"items", "x"}}), false},
        {FakeResponse::envelope(Json {{"items", Json::array({"x", Json {{"id", 1}}})}}), false},
        {FakeResponse::envelope(Json::array()), false},
        {FakeResponse::json(500, Json {{"code", 50000}, {"message", "x"}}), false},
    };
    int index = 0;
    for (const auto &[response, found] : cases) {
        SCOPED_TRACE(index++);
        // The handler and the recorded requests are cleared separately; the request count below
        // needs the second and the new answer the first.
        net.server.clearHandlers();
        net.server.clear();
        net.server.on(QStringLiteral("GET"), path, response);
        const std::optional<ModerationCase> c = testsupport::runTask(repository.disposition(QStringLiteral("post"), 88));
        EXPECT_EQ(c.has_value(), found);
        // Stops the test if no request was recorded, since front() needs a list that is not empty.
        ASSERT_EQ(net.server.requests().size(), 1);
        // The raw query is compared, so the order of the two parameters is checked as well.
        EXPECT_EQ(net.server.requests().front().rawQuery, QStringLiteral("target_type=post&target_id=88"));
        if (found)
            EXPECT_EQ(c->id, 15);
    }
    // A refused connection gives none too, without an exception.
    net.refused = true;
    EXPECT_FALSE(testsupport::runTask(repository.disposition(QStringLiteral("post"), 88)));
}

// Unlike the lookup by target, a lookup by id has no empty result to return, so the 404 has to
// surface as an exception. The call for 15 shows that the same route works when the record exists.
TEST(ModerationCaseTest, AReadByIdLetsItsFailureThrough)
{
    testsupport::NetworkClientFixture net;
    NetworkCommunityModerationRepository repository(net.client());
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/content-dispositions/15"),
        FakeResponse::envelope(Json {{"id", 15}, {"target_type", "comment"}}));
    EXPECT_EQ(testsupport::runTask(repository.dispositionById(15)).targetType, QStringLiteral("comment"));
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/content-dispositions/16"),
        FakeResponse::json(404, Json {{"code", 40401}, {"message", "记录不存在"}}));
    EXPECT_ANY_THROW(testsupport::runTask(repository.dispositionById(16)));
}

} // namespace
