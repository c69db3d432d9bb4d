/*
 * Runs the moderation repository against the fake server and checks the requests it sends and how
 * it reads the replies. The two capability flags turn a failed or malformed reply into false,
 * while the capabilities record throws on the same data. Holds and report tasks go to the version
 * 2 routes and let their failures reach the caller. Most checks look at the latest request the
 * server recorded, so each has to follow its own call before another one is made.
 */
#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/community/community_moderation_capabilities.h"
#include "api/community/network_community_moderation_repository.h"
#include "models/common/cursor_page.h"
#include "support/run_task.h"
#include "utils/json_format_error.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

TEST(NetworkCommunityModerationRepositoryTest, OnlyAJsonTrueEnablesModeration)
{
    // Only enabled counts for this flag: the first row is true although its can_hide is the number
    // 1. A 1 or "true" in enabled itself is refused, and so are an array, an HTTP 500 and a body
    // that is not JSON.
    const std::vector<std::pair<FakeResponse, bool>> cases = {
        { FakeResponse::envelope({ { "enabled", true }, { "can_hide", 1 } }), true },
        { FakeResponse::envelope({ { "enabled", false }, { "can_hide", true } }), false },
        { FakeResponse::envelope({ { "enabled", 1 } }), false },
        { FakeResponse::envelope({ { "enabled", "true" } }), false },
        { FakeResponse::envelope({ { "enabled", nullptr } }), false },
        { FakeResponse::envelope(Json::array({ true })), false },
        { FakeResponse::json(500, { { "code", 50000 }, { "message", "x" } }), false },
        { FakeResponse::raw(200, "not json"), false },
    };
    testsupport::NetworkClientFixture net;
    NetworkCommunityModerationRepository repository(net.client());
    int index = 0;
    for (const auto &[response, expected] : cases) {
        SCOPED_TRACE(index++);
        // Drops the previous row's answer, so only this row's is registered for the address.
        net.server.clearHandlers();
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/moderation-capabilities"), response);
        EXPECT_EQ(testsupport::runTask(repository.enabled()), expected);
    }
}

// With the connection refused there is no reply to read at all, and the flag still gives false
// instead of throwing.
TEST(NetworkCommunityModerationRepositoryTest, ATransportFailureReadsAsDisabled)
{
    testsupport::NetworkClientFixture net;
    net.refused = true;
    NetworkCommunityModerationRepository repository(net.client());
    EXPECT_FALSE(testsupport::runTask(repository.enabled()));
}

TEST(NetworkCommunityModerationRepositoryTest, CapabilitiesAreStrictWhileTheFlagsAreLenient)
{
    // Both fields must be present as JSON booleans, and one bad field rejects the whole record: a
    // true enabled does not save the row whose can_hide is 1. False is a valid value, as the first
    // row shows.
    const std::vector<std::pair<Json, std::optional<CommunityModerationCapabilities>>> cases = {
        { Json { { "enabled", true }, { "can_hide", false } }, CommunityModerationCapabilities { true, false } },
        { Json { { "enabled", true }, { "can_hide", 1 } }, std::nullopt },
        { Json { { "enabled", "true" }, { "can_hide", true } }, std::nullopt },
        { Json { { "enabled", nullptr }, { "can_hide", true } }, std::nullopt },
        { Json { { "enabled", true } }, std::nullopt },
        { Json::array({ true, true }), std::nullopt },
    };
    for (const auto &[data, expected] : cases) {
        SCOPED_TRACE(data.dump());
        if (expected) {
            EXPECT_EQ(CommunityModerationCapabilities::fromJson(data), *expected);
            continue;
        }
        EXPECT_THROW((void)CommunityModerationCapabilities::fromJson(data), JsonFormatError);
    }
    // The table above already requires this input to throw; this block adds the exact text, which
    // EXPECT_THROW does not look at.
    try {
        (void)CommunityModerationCapabilities::fromJson(Json { { "enabled", true }, { "can_hide", 1 } });
    } catch (const JsonFormatError &error) {
        EXPECT_STREQ(error.what(), "Invalid moderation capabilities");
    }

    // The same untrustworthy reply read by the two flags.
    testsupport::NetworkClientFixture net;
    // Each flag judges its own field. With this reply enabled() is true, and canHide() is false
    // because 1 is not a JSON true, though the record parser refuses the reply as a whole.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/moderation-capabilities"),
        FakeResponse::envelope({ { "enabled", true }, { "can_hide", 1 } }));
    NetworkCommunityModerationRepository repository(net.client());
    EXPECT_TRUE(testsupport::runTask(repository.enabled()));
    EXPECT_FALSE(testsupport::runTask(repository.canHide()));
}

TEST(NetworkCommunityModerationRepositoryTest, HoldsAndTasksGoToTheVersionTwoAddressOfTheBase)
{
    testsupport::NetworkClientFixture net;
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v2/communities/7/content-holds"),
        FakeResponse::envelope({ { "hold_id", 3 } }));
    // The id is sent as the text "42" here and as a number by the single-task route; both must
    // read as 42.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/communities/7/report-tasks"),
        FakeResponse::envelope({ { "items", Json::array({ { { "id", "42" }, { "status", "pending" }, { "can_submit", true } } }) },
            { "next_cursor", "c2" }, { "has_more", true } }));
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/communities/7/report-tasks/42"),
        FakeResponse::envelope({ { "id", 42 }, { "status", "pending" } }));
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v2/communities/7/report-tasks/42/submissions"),
        FakeResponse::envelope({ { "id", 42 }, { "status", "platform_pending" }, { "submission_action", "hide" } }));
    NetworkCommunityModerationRepository repository(net.client());

    // The note comes before the reason code in the arguments, and both are text, so swapping them
    // would still compile. Here there is no note and the code is "spam".
    testsupport::runTask(repository.hold(7, QStringLiteral("comment"), 88, QStringLiteral("key-1"), std::nullopt,
        QStringLiteral("spam")));
    // Copied out of the server's list, so later requests cannot change what is checked.
    const RecordedRequest held = net.server.requests().back();
    EXPECT_EQ(held.path, QStringLiteral("/api/v2/communities/7/content-holds"));
    EXPECT_EQ(held.header("Idempotency-Key"), QByteArray("key-1"));
    // A missing note is sent as an explicit null instead of being left out of the body.
    EXPECT_EQ(held.json, (Json { { "target_type", "comment" }, { "target_id", 88 }, { "reason_code", "spam" },
                             { "reason_note", nullptr } }));

    // One list call with the exact query it must produce, as an ordered list of pairs.
    struct TasksCall {
        std::optional<QString> cursor;
        QString status;
        QList<QPair<QString, QString>> query;
    };
    // No cursor and an empty cursor are different: the first leaves the parameter out, the second
    // sends cursor with an empty value. The server gives the same page for all three calls, so
    // only the query differs.
    for (const TasksCall &call : { TasksCall { std::nullopt, QStringLiteral("pending"), { { "status", "pending" } } },
             TasksCall { QString(), QStringLiteral("completed"), { { "status", "completed" }, { "cursor", "" } } },
             TasksCall { QStringLiteral("c2"), QStringLiteral("platform_pending"),
                 { { "status", "platform_pending" }, { "cursor", "c2" } } } }) {
        SCOPED_TRACE(call.status.toStdString());
        const CursorPage<ModerationCase> page = testsupport::runTask(repository.tasks(7, call.cursor, call.status));
        // Stops here on an empty page, because front() below needs an item.
        ASSERT_EQ(page.items.size(), 1);
        EXPECT_EQ(page.items.front().id, 42);
        EXPECT_TRUE(page.items.front().canSubmit());
        EXPECT_EQ(page.nextCursor, QStringLiteral("c2"));
        EXPECT_TRUE(page.hasMore);
        EXPECT_EQ(net.server.requests().back().query, call.query);
    }

    EXPECT_EQ(testsupport::runTask(repository.task(7, 42)).status, QStringLiteral("pending"));
    // The key goes into the Idempotency-Key header and does not appear in the body, while the note
    // and the reason code do.
    const ModerationCase answered = testsupport::runTask(repository.submit(7, 42, QStringLiteral("hide"),
        QStringLiteral("key-2"), QStringLiteral("站外引流"), QStringLiteral("fraud")));
    EXPECT_EQ(answered.status, QStringLiteral("platform_pending"));
    // The reply has no hold id, so this comes from its submission_action "hide".
    EXPECT_TRUE(answered.hidden);
    const RecordedRequest submitted = net.server.requests().back();
    EXPECT_EQ(submitted.header("Idempotency-Key"), QByteArray("key-2"));
    EXPECT_EQ(submitted.json,
        (Json { { "action", "hide" }, { "reason_code", "fraud" }, { "reason_note", "站外引流" } }));
}

// These calls have no fallback value, unlike the capability flags: the caller gets an ApiException
// with the server's own message, and for the list its HTTP status too.
TEST(NetworkCommunityModerationRepositoryTest, TaskFailuresReachTheCaller)
{
    testsupport::NetworkClientFixture net;
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/communities/7/report-tasks"),
        FakeResponse::json(403, { { "code", 40300 }, { "message", "无权处理该社区的举报" } }));
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v2/communities/7/report-tasks/42/submissions"),
        FakeResponse::json(409, { { "code", 40901 }, { "message", "该举报已处理" } }));
    // The envelope is a successful one, so only the shape of its data, an array, can make the hold
    // fail.
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v2/communities/7/content-holds"),
        FakeResponse::envelope(Json::array()));
    NetworkCommunityModerationRepository repository(net.client());
    // Caught by hand instead of with EXPECT_THROW so that the status and message can be read.
    // ADD_FAILURE reports the case where nothing is thrown.
    try {
        (void)testsupport::runTask(repository.tasks(7, std::nullopt, QStringLiteral("pending")));
        ADD_FAILURE() << "the list read should fail";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.statusCode(), 403);
        EXPECT_EQ(error.message(), QStringLiteral("无权处理该社区的举报"));
    }
    // A conflict with a task that has already been handled surfaces the same way as the refused
    // list.
    try {
        (void)testsupport::runTask(repository.submit(
            7, 42, QStringLiteral("refer"), QStringLiteral("k"), std::nullopt, QStringLiteral("spam")));
        ADD_FAILURE() << "the answer should fail";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("该举报已处理"));
    }
    // A hold whose reply is not an object is not taken as done.
    EXPECT_THROW(testsupport::runTask(repository.hold(7, QStringLiteral("post"), 1, QStringLiteral("k"), std::nullopt,
                     QStringLiteral("spam"))),
        ApiException);
}

} // namespace
