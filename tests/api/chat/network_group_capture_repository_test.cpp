/*
 * Checks the two calls of the group capture repository: reading the capture context of a group and
 * reporting a capture event. Both run against a fake server whose answers are set per test. A
 * context has to be well formed to be returned, and a report returns normally just when the answer
 * confirms it; otherwise the caller gets an ApiException of type invalidResponse.
 */
#include "api/chat/network_group_capture_repository.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "models/chat/group_capture_context.h"
#include "models/chat/group_capture_event.h"
#include "support/run_task.h"
#include "utils/json_read.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;

// Built from constants, so two calls give equal events. The report test relies on this when it
// builds the event again to compare it with the body that was sent.
GroupCaptureEvent screenshotEvent()
{
    GroupCaptureEvent event;
    event.clientEventId = QStringLiteral("0d6b7c1e-1111-4222-8333-944455556666");
    event.chatGroupId = 302;
    event.expectedMembershipId = QStringLiteral("ms");
    event.expectedImGroupBindingId = QStringLiteral("bind");
    event.eventType = QStringLiteral("screenshot");
    // Microseconds since the epoch, equal to 2024-05-01T04:00:00Z.
    event.observedAt = Instant::fromMicros(1'714'536'000'000'000);
    event.platform = QStringLiteral("windows");
    event.detector = QStringLiteral("desktop");
    event.surface = QStringLiteral("group_chat");
    return event;
}

TEST(NetworkGroupCaptureRepositoryTest, FetchesTheContextOfTheGroup)
{
    testsupport::NetworkClientFixture f;
    // The queue limit arrives as the string "5" and is still read as a number, and the sender list
    // becomes a set.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/302/capture-context"),
        FakeResponse::envelope(Json { { "enabled", true }, { "chat_group_id", 302 }, { "provider_group_id", "@TGS#302" },
            { "membership_id", "ms" }, { "im_group_binding_id", "bind" },
            { "trusted_sender_accounts", Json::array({ "capture_bot" }) }, { "queue_max_events", "5" } }));
    NetworkGroupCaptureRepository repository(f.client());
    const GroupCaptureContext context = testsupport::runTask(repository.fetchContext(302));
    EXPECT_TRUE(context.usable());
    EXPECT_EQ(context.trustedSenderAccounts, (QSet<QString> { QStringLiteral("capture_bot") }));
    EXPECT_EQ(context.queueMaxEvents, 5);

    // A bare string where the sender list belongs fails the whole context. It is neither wrapped
    // into a list of one nor read as an empty list.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/303/capture-context"),
        FakeResponse::envelope(Json { { "chat_group_id", 303 }, { "trusted_sender_accounts", "capture_bot" } }));
    try {
        (void)testsupport::runTask(repository.fetchContext(303));
        ADD_FAILURE() << "a context with a non-list of senders was read";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
    }
}

TEST(NetworkGroupCaptureRepositoryTest, ReportsOnceAcceptedAndRefusesAnyOtherAnswer)
{
    struct Row {
        const char *name;
        Json answer;
        bool accepted;
    };
    // Acceptance takes both the status "accepted" and an event id that is not empty; the number 17
    // will do as an id. A duplicate is refused even though it carries an id, and so is an answer
    // that is not an object.
    const Row rows[] = {
        { "accepted", Json { { "status", "accepted" }, { "event_id", "srv-1" } }, true },
        { "numeric event id", Json { { "status", "accepted" }, { "event_id", 17 } }, true },
        { "duplicate", Json { { "status", "duplicate" }, { "event_id", "srv-1" } }, false },
        { "no event id", Json { { "status", "accepted" } }, false },
        { "empty event id", Json { { "status", "accepted" }, { "event_id", "" } }, false },
        { "not an object", Json::array({ "accepted" }), false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::NetworkClientFixture f;
        f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/chat-groups/302/capture-events"),
            FakeResponse::envelope(row.answer));
        NetworkGroupCaptureRepository repository(f.client());
        if (row.accepted) {
            EXPECT_NO_THROW(testsupport::runTask(repository.report(screenshotEvent(), CancelToken::create())));
        } else {
            try {
                testsupport::runTask(repository.report(screenshotEvent(), CancelToken::create()));
                ADD_FAILURE() << "an unconfirmed report passed";
            } catch (const ApiException &error) {
                EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
                EXPECT_EQ(error.message(), QStringLiteral("截录屏提醒受理结果无法确认"));
            }
        }
        // Exactly one request, also for the refused answers: the repository does not send the
        // event again by itself.
        ASSERT_EQ(f.server.requests().size(), 1);
        const auto &request = f.server.requests().first();
        // The client's event id doubles as the idempotency key, so sending the same event again
        // would carry the same key.
        EXPECT_EQ(request.header("Idempotency-Key"), QByteArrayLiteral("0d6b7c1e-1111-4222-8333-944455556666"));
        ASSERT_TRUE(request.json);
        EXPECT_EQ(JsonRead::dumpCompact(*request.json), JsonRead::dumpCompact(screenshotEvent().toRequest()));
    }
}

} // namespace
