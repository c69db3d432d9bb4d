/*
 * Exercises the screen that lists received and sent friend requests: its labels, and what
 * accepting, rejecting and withdrawing do to the server, the lists and the toast. SetUp answers
 * list reads by direction, replaces relationship synchronisation with a counter and starts both
 * paged stores, so the tests begin with one row in each. An action is run as a task and returns
 * whether it succeeded. List reloads happen apart from that result, so the tests compare read
 * counts taken before the action and wait for the expected one to rise.
 */
#include "viewmodels/friends/new_friends_view_model.h"

#include "api/client/app_http_client.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "support/run_task.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::runTask;
using testsupport::runUntil;

const QString kRequestsPath = QStringLiteral("/api/v1/friend_requests");

// The requester and receiver decide who the counterpart is: for a received request from 9 to 42 it
// is 9. The nickname is the same for all requests built here.
Json requestJson(qint64 id, qint64 requester, qint64 receiver, const char *status, const char *message = "")
{
    return Json { { "id", id }, { "requester_user_id", requester }, { "receiver_user_id", receiver },
        { "counterpart_nickname", "小林" }, { "request_message", message }, { "status", status } };
}

// The screen holder over the real repository and request providers, against the loopback API: user 42 received
// request 7 (pending) and sent request 8 (pending).
class NewFriendsViewModelTest : public ::testing::Test {
protected:
    testsupport::NetworkClientFixture net;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<NewFriendsViewModel> holder;
    // Calls to the replaced synchronisation, which reports success at once. A successful accept
    // adds one; failed decisions must add none.
    int synchronizations = 0;

    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/message-center/summary"),
            FakeResponse::envelope(Json { { "incoming_friend_request_count", 1 } }));
        net.server.on(QStringLiteral("GET"), kRequestsPath, [](const RecordedRequest &request) {
            const bool outgoing = request.queryValue(QStringLiteral("direction")) == QStringLiteral("outgoing");
            const Json item = outgoing ? requestJson(8, 42, 9, "pending") : requestJson(7, 9, 42, "pending", "你好");
            return FakeResponse::envelope(Json { { "items", Json::array({ item }) }, { "has_more", false } });
        });
        // The HTTP layer and the session store stay real, so decisions pass through the actual
        // repository; the overrides swap in the loopback client and cut off diagnostics clearing
        // and relationship synchronisation.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(net.client()),
            appHttpClientProvider.overrideWithValue(net.settings.httpClient),
            sessionDiagnosticsClearProvider.overrideWithValue([] {}),
            friendRelationshipSynchronizeProvider.overrideWithValue(FriendRelationshipSynchronize {
                [this](bool) -> QCoro::Task<FriendRelationshipSyncResult> {
                    ++synchronizations;
                    co_return FriendRelationshipSyncResult { true };
                } }),
        });
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("token-42"), QStringLiteral("entry_home"), QStringLiteral("ref"),
                { .persist = false, .userId = QStringLiteral("42") });
        holder = std::make_unique<NewFriendsViewModel>(*container, false);
        holder->incoming()->start();
        holder->outgoing()->start();
        // Both first pages must be in before a test starts, since first() dereferences row 0 and
        // the read counts are used as a baseline.
        runUntil([this] { return holder->incoming()->count() == 1 && holder->outgoing()->count() == 1; });
    }

    // Counts requests recorded so far for one direction; the comparison yields 0 or 1 and is
    // summed.
    [[nodiscard]] int reads(const char *direction) const
    {
        int count = 0;
        for (const RecordedRequest &request : net.server.requests())
            count += request.path == kRequestsPath
                && request.queryValue(QStringLiteral("direction")) == QString::fromUtf8(direction);
        return count;
    }
    // Returns a copy, so a test can keep or change the request while the store reloads. The store
    // must already hold a row.
    [[nodiscard]] static FriendRequestSummary first(const PagedStore &store)
    {
        return *pagedItem<FriendRequestSummary>(store, 0);
    }
};

// The rejected and canceled labels depend on the tab, because they name which side acted; the
// other statuses here read the same on both.
TEST(NewFriendsLabelsTest, EachStatusAndTabHasItsLabelAndABlankMessageItsDefault)
{
    const struct {
        const char *status;
        const char *incoming;
        const char *outgoing;
    } cases[] = {
        { "accepted", "已添加", "已添加" },
        { "rejected", "已拒绝", "对方已拒绝" },
        { "canceled", "对方已撤回", "已撤回" },
        { "expired", "已过期", "已过期" },
        { "archived", "已处理", "已处理" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.status);
        EXPECT_EQ(NewFriendsViewModel::terminalLabel(QString::fromUtf8(row.status), false), QString::fromUtf8(row.incoming));
        EXPECT_EQ(NewFriendsViewModel::terminalLabel(QString::fromUtf8(row.status), true), QString::fromUtf8(row.outgoing));
    }
    // The message consists of plain spaces around an ideographic space, so the trimming has to
    // treat U+3000 as blank too for the default text to appear.
    FriendRequestSummary request = FriendRequestSummary::fromJson(requestJson(1, 9, 42, "pending", " \u3000 "));
    EXPECT_EQ(NewFriendsViewModel::subtitle(request, false), QStringLiteral("请求添加你为好友"));
    EXPECT_EQ(NewFriendsViewModel::subtitle(request, true), QStringLiteral("好友申请"));
    request.requestMessage = QStringLiteral("  一起拍照吧 ");
    EXPECT_EQ(NewFriendsViewModel::subtitle(request, false), QStringLiteral("一起拍照吧"));
    // The same request from 9 to 42 read from both sides: as received its counterpart is the
    // requester 9, as sent it is the receiver 42.
    EXPECT_EQ(NewFriendsViewModel::counterpartId(request, false), 9);
    EXPECT_EQ(NewFriendsViewModel::counterpartId(request, true), 42);
}

// The answer is delayed by 100 ms to keep the first decision in flight while the second tap is
// made.
TEST_F(NewFriendsViewModelTest, AnAcceptTappedTwiceSendsOneDecisionThenReloadsTheReceivedListAndSynchronises)
{
    net.server.on(QStringLiteral("POST"), kRequestsPath + QStringLiteral("/7/decisions"),
        FakeResponse::envelope(requestJson(7, 9, 42, "accepted")).withDelay(100));
    const FriendRequestSummary request = first(*holder->incoming());
    const int incomingBefore = reads("incoming");
    const int outgoingBefore = reads("outgoing");

    // The task starts running when called and stops at its first wait, so request 7 is already
    // marked busy on the next line, before anything is awaited.
    QCoro::Task<bool> accepting = holder->decide(request, QStringLiteral("accept"));
    EXPECT_TRUE(holder->state().busy.contains(7));
    EXPECT_FALSE(runTask(holder->decide(request, QStringLiteral("accept"))));
    EXPECT_TRUE(runTask(std::move(accepting)));
    // Refused although the first decision is over and the request passed in still says pending;
    // the single POST counted below confirms that nothing was sent.
    EXPECT_FALSE(runTask(holder->decide(request, QStringLiteral("accept"))));

    EXPECT_EQ(net.server.requestCount(QStringLiteral("POST"), kRequestsPath + QStringLiteral("/7/decisions")), 1);
    const auto sent = std::find_if(net.server.requests().begin(), net.server.requests().end(),
        [](const RecordedRequest &r) { return r.method == QStringLiteral("POST"); });
    ASSERT_NE(sent, net.server.requests().end());
    EXPECT_EQ(sent->body, QByteArray(R"({"decision":"accept"})"));
    EXPECT_FALSE(sent->header("Idempotency-Key").isEmpty());
    EXPECT_TRUE(holder->state().busy.isEmpty());
    EXPECT_EQ(synchronizations, 1);
    // The reload runs after decide() has returned, so the test waits for it. The sent list is left
    // alone, as accepting a received request does not change it.
    runUntil([&] { return reads("incoming") > incomingBefore; });
    EXPECT_EQ(reads("outgoing"), outgoingBefore);
}

// Rows 1 and 2 show that a request already handled (409) or gone (404) gets one fixed text in
// place of the server's message, and a reload. Row 3 is a business error inside an HTTP 200
// answer: it still counts as a failure, shows the server's own message and reloads nothing.
TEST_F(NewFriendsViewModelTest, FailuresToastTheirTextAndAStaleRequestReloadsBothLists)
{
    const struct {
        const char *decision;
        FakeResponse answer;
        const char *toast;
        bool stale;
    } cases[] = {
        { "accept", FakeResponse::json(409, Json { { "code", 40913 }, { "message", "该好友请求已处理" } }),
            "申请已取消或已失效", true },
        { "reject", FakeResponse::json(404, Json { { "code", 40401 }, { "message", "好友请求不存在" } }),
            "申请已取消或已失效", true },
        { "reject", FakeResponse::json(200, Json { { "code", 40001 }, { "message", "操作太频繁" } }), "操作太频繁",
            false },
    };
    qint64 id = 7;
    for (const auto &row : cases) {
        SCOPED_TRACE(row.toast);
        // The id goes up before use, so the rows post to requests 8, 9 and 10 and one row's route
        // cannot answer for another.
        const FriendRequestSummary request = FriendRequestSummary::fromJson(requestJson(++id, 9, 42, "pending"));
        net.server.on(QStringLiteral("POST"), kRequestsPath + QStringLiteral("/%1/decisions").arg(id), row.answer);
        const int outgoingBefore = reads("outgoing");
        const quint64 serial = holder->state().toastSerial;

        EXPECT_FALSE(runTask(holder->decide(request, QString::fromUtf8(row.decision))));
        // The first two rows produce the same text, so the serial is what shows that a new toast
        // was raised.
        EXPECT_EQ(holder->state().toastSerial, serial + 1);
        EXPECT_EQ(holder->state().toast, QString::fromUtf8(row.toast));
        EXPECT_FALSE(holder->state().busy.contains(id));
        if (row.stale)
            runUntil([&] { return reads("outgoing") > outgoingBefore; });
        else
            EXPECT_EQ(reads("outgoing"), outgoingBefore);
    }
    EXPECT_EQ(synchronizations, 0);
}

TEST_F(NewFriendsViewModelTest, AWithdrawalDeletesTheSentRequestAndReloadsOnlyTheSentList)
{
    net.server.on(QStringLiteral("DELETE"), kRequestsPath + QStringLiteral("/8"),
        FakeResponse::envelope(requestJson(8, 42, 9, "canceled")));
    const int incomingBefore = reads("incoming");
    const int outgoingBefore = reads("outgoing");
    // Withdrawing is a DELETE on the request itself, whereas accepting and rejecting post to its
    // decisions path.
    EXPECT_TRUE(runTask(holder->cancel(first(*holder->outgoing()))));
    EXPECT_EQ(net.server.requestCount(QStringLiteral("DELETE"), kRequestsPath + QStringLiteral("/8")), 1);
    runUntil([&] { return reads("outgoing") > outgoingBefore; });
    EXPECT_EQ(reads("incoming"), incomingBefore);

    // A request no longer pending offers nothing to withdraw.
    FriendRequestSummary settled = first(*holder->outgoing());
    settled.status = QStringLiteral("canceled");
    EXPECT_FALSE(runTask(holder->cancel(settled)));
    EXPECT_EQ(net.server.requestCount(QStringLiteral("DELETE"), kRequestsPath + QStringLiteral("/8")), 1);
}

} // namespace
