/*
 * Checks how a chat group's detail answer is judged and how the wait for a usable chat polls it. A
 * table test feeds single details to evaluateChatGroupReadiness(). The other tests run the whole
 * path, from the service through the repository and client to a fake server, with pauses timed by
 * the fixture's clock. A wait ends on a deciding detail, after its last attempt, on cancellation
 * or on an error, and the request count shows how far it got. Pauses pass only when a test
 * advances the clock, so no test sits through them in real time.
 */
#include "services/chat/network_chat_group_readiness_service.h"

#include "api/chat/network_chat_group_repository.h"
#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "async/cancel_token.h"
#include "async/cancelled_error.h"
#include "async/completer.h"
#include "support/client_error_expect.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using testsupport::FakeResponse;

const QString kReadinessPath = QStringLiteral("/api/v1/chat-groups/5");

// The defaults leave both sync statuses "pending", so a case names them only when they matter.
// syncStatus describes the group's own binding and providerSyncStatus the member's; the membership
// itself stays "active".
Json readinessDetail(const char *status, bool canEnter, Json providerGroupId, const char *syncStatus = "pending",
    const char *providerSyncStatus = "pending")
{
    return Json { { "id", 5 }, { "status", status }, { "can_enter_chat", canEnter },
        { "provider_group_id", std::move(providerGroupId) }, { "sync_status", syncStatus },
        { "membership", Json { { "status", "active" }, { "provider_sync_status", providerSyncStatus } } } };
}

TEST(ChatGroupReadinessTest, EvaluatesOneDetail)
{
    // The rows pin which field wins. An enterable detail with a chat id is ready even when
    // dissolved, but a blank chat id after trimming keeps it syncing. A failed membership sync
    // turns that same enterable, id-less detail into failed. A detail that is not enterable is
    // failed when dissolved or when its binding failed, and otherwise syncing, even with a synced
    // binding.
    const struct {
        const char *what;
        Json detail;
        ChatGroupReadinessState state;
    } cases[] = {
        { "enterable", readinessDetail("active", true, " @TGS#5 "), ChatGroupReadinessState::ready },
        { "enterable without chat id", readinessDetail("active", true, "  "), ChatGroupReadinessState::syncing },
        { "dissolved while pending", readinessDetail("dissolved", false, nullptr), ChatGroupReadinessState::failed },
        { "dissolved but enterable", readinessDetail("dissolved", true, "g"), ChatGroupReadinessState::ready },
        { "binding failed", readinessDetail("active", false, "g", "failed"), ChatGroupReadinessState::failed },
        { "membership failed", readinessDetail("active", true, "", "synced", "failed"),
            ChatGroupReadinessState::failed },
        { "pending", readinessDetail("active", false, "g", "synced"), ChatGroupReadinessState::syncing },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(evaluateChatGroupReadiness(ChatGroupDetail::fromJson(c.detail)), c.state);
    }
}

struct ReadinessFixture : testsupport::NetworkClientFixture {
    NetworkChatGroupReadinessService network { std::make_shared<NetworkChatGroupRepository>(client()), clock };
    ChatGroupReadinessService &service = network; // the standard policy is the interface's default
    CancelTokenPtr token = CancelToken::create();

    void answer(Json detail)
    {
        server.on(QStringLiteral("GET"), kReadinessPath, testsupport::always(FakeResponse::envelope(std::move(detail))));
    }
    // Moves the clock over every pause until the wait ends; each pause starts once the fetch before it answered.
    ChatGroupReadinessResult run(Completer<ChatGroupReadinessResult> &waiting)
    {
        while (!waiting.isCompleted()) {
            // One pending timer means the fetch has been answered and the service is pausing.
            // Advancing earlier would move the clock before the pause began, and the pause would
            // then still need its full two seconds.
            testsupport::runUntil([&] { return waiting.isCompleted() || clock.pendingTimerCount() == 1; }, 30s);
            if (!waiting.isCompleted())
                clock.advance(2s);
        }
        return testsupport::runTask(waiting.future());
    }

    // The body runs before the members are destroyed, so requests are ended while the service and
    // token still exist.
    ~ReadinessFixture() { endRequests(); }
};

TEST(ChatGroupReadinessTest, PollsUntilADetailDecidesOrThirtyAttemptsPassed)
{
    {
        ReadinessFixture f;
        f.answer(readinessDetail("active", true, "@TGS#5"));
        const ChatGroupReadinessResult result = testsupport::runTask(f.service.waitUntilReady(5, f.token));
        EXPECT_TRUE(result.canEnterChat());
        EXPECT_EQ(f.server.requests().size(), 1);
        // A deciding first answer must not leave a pause behind.
        EXPECT_EQ(f.clock.pendingTimerCount(), 0);
    }
    {
        ReadinessFixture f;
        f.answer(readinessDetail("dissolved", false, nullptr));
        const ChatGroupReadinessResult result = testsupport::runTask(f.service.waitUntilReady(5, f.token));
        EXPECT_EQ(result.state, ChatGroupReadinessState::failed);
        EXPECT_FALSE(result.canEnterChat());
        EXPECT_EQ(f.server.requests().size(), 1);
    }
    {
        ReadinessFixture f;
        int fetches = 0;
        f.server.on(QStringLiteral("GET"), kReadinessPath, [&fetches](const auto &) {
            Json detail = readinessDetail("active", true, "  ");
            // Numbering the name by fetch shows which detail the result carries: "第30次" can only
            // come from the thirtieth answer.
            detail["name"] = QStringLiteral("第%1次").arg(++fetches).toStdString();
            return FakeResponse::envelope(detail);
        });
        const Instant start = f.clock.now();
        Completer<ChatGroupReadinessResult> waiting;
        // Going through a completer lets run() ask between pauses whether the wait has ended.
        waiting.completeFrom(f.service.waitUntilReady(5, f.token));
        const ChatGroupReadinessResult result = f.run(waiting);
        EXPECT_EQ(result.state, ChatGroupReadinessState::timedOut);
        EXPECT_EQ(result.detail.name, QStringLiteral("第30次"));
        EXPECT_EQ(fetches, 30);
        // Thirty fetches have 29 pauses between them, 29 × 2 s = 58 s; no pause follows the last
        // one.
        EXPECT_EQ(f.clock.now() - start, 58s);
    }
}

TEST(ChatGroupReadinessTest, EndsOnCancellationABadIdOrAFailedFetch)
{
    {
        ReadinessFixture f;
        f.answer(readinessDetail("active", false, "g"));
        Completer<ChatGroupReadinessResult> waiting;
        waiting.completeFrom(f.service.waitUntilReady(5, f.token));
        // Waiting for the timer places the cancellation inside the pause, after the first answer
        // and before a second request.
        testsupport::runUntil([&] { return f.clock.pendingTimerCount() == 1; }, 30s);
        f.token->cancel();
        // A repeated cancel must do no harm. The clock is not advanced here, so the cancellation
        // itself has to end the pause.
        f.token->cancel();
        testsupport::runUntil([&] { return waiting.isCompleted(); }, 30s);
        EXPECT_THROW((void)testsupport::runTask(waiting.future()), CancelledError);
        EXPECT_EQ(f.server.requests().size(), 1);
        // With a token that is already cancelled the wait ends before its first fetch, so the
        // count stays at 1.
        EXPECT_THROW((void)testsupport::runTask(f.service.waitUntilReady(5, f.token)),
            CancelledError);
        EXPECT_EQ(f.server.requests().size(), 1);
    }
    {
        ReadinessFixture f;
        // An id of 0 is refused as an argument before anything reaches the server.
        EXPECT_EQ(
            testsupport::refusedArgumentOf([&] { (void)testsupport::runTask(f.service.waitUntilReady(0, f.token)); }),
            QStringLiteral("Invalid argument (chatGroupId): 必须为正整数"));
        EXPECT_TRUE(f.server.requests().isEmpty());
    }
    {
        ReadinessFixture f;
        // The HTTP status is 200, but the non-zero code in the envelope makes it a failure. It
        // ends the wait at once and is not polled again, hence the single request below.
        f.server.on(QStringLiteral("GET"), kReadinessPath,
            testsupport::always(FakeResponse::json(200,
                Json { { "code", 40400 }, { "message", "社群不存在" }, { "data", nullptr } })));
        try {
            (void)testsupport::runTask(f.service.waitUntilReady(5, f.token));
            ADD_FAILURE() << "a failed fetch was not reported";
        } catch (const ApiException &error) {
            EXPECT_EQ(error.message(), QStringLiteral("社群不存在"));
        }
        EXPECT_EQ(f.server.requests().size(), 1);
    }
}

} // namespace
