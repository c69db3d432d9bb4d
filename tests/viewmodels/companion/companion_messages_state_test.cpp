/*
 * Drives CompanionMessagesState against a fake server and checks when the composer opens, which
 * messages count as mine, how pages change and what a send leaves behind. Each test builds a state
 * on the fixture's container, settles it, acts through setComposer, showPage or send, and reads
 * the result from state(). The handlers read the booking and post fields at request time, so an
 * answer is changed by assigning the field before the request that should get it.
 */
#include "viewmodels/companion/companion_messages_state.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_read_providers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

// The booking "b/1" travels as one encoded segment.
const QString kThreadPath = QStringLiteral("/api/v1/companion/bookings/b%2F1/messages");
// The booking is read under v2 and the thread under v1, so neither prefix handler catches the
// other's requests although both paths name the same booking.
const QString kMessagesBookingPath = QStringLiteral("/api/v2/companion/bookings/b%2F1");

Json threadBooking(Json actions)
{
    // There is no "workflow" key here, and such a booking still opens the composer; the case for
    // another workflow adds the key itself.
    return Json { { "id", "b/1" }, { "status", "BOOKED" }, { "product_title", "城市漫步" }, { "viewer_role", "buyer" },
        { "allowed_actions", std::move(actions) } };
}

Json threadMessage(const char *id, Json sender)
{
    Json message { { "id", id }, { "text", "你好" }, { "sender_name", "苏苏" }, { "created_at", "2026-12-19T02:00:00Z" } };
    // The sender's keys are merged in as given, so a message can carry "sender_user_id",
    // "sender_id" or both.
    for (auto it = sender.begin(); it != sender.end(); ++it)
        message[it.key()] = *it;
    return message;
}

class CompanionMessagesStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        net.server.onPrefix(QStringLiteral("GET"), kMessagesBookingPath, [this](const RecordedRequest &) { return booking; });
        net.server.onPrefix(QStringLiteral("GET"), kThreadPath, [](const RecordedRequest &request) {
            // Cursor "c2" gets the last page, one message without a next cursor; a request with
            // another cursor or none gets the latest page, which points on to "c2".
            if (request.queryValue(QStringLiteral("cursor")) == QStringLiteral("c2"))
                return FakeResponse::envelope({ { "items", Json::array({ threadMessage("m3", { { "sender_id", "9" } }) }) } });
            // m2 carries both ids, 9 in "sender_user_id" and 7 in "sender_id". With user 7 signed
            // in it must not be mine, which shows that the first key wins.
            return FakeResponse::envelope({ { "items",
                                                Json::array({ threadMessage("m1", { { "sender_user_id", "7" } }),
                                                    threadMessage("m2", { { "sender_user_id", "9" }, { "sender_id", "7" } }) }) },
                { "next_cursor", "c2" } });
        });
        net.server.onPrefix(QStringLiteral("POST"), kThreadPath, [this](const RecordedRequest &request) {
            // The request is recorded before the answer goes out, so failed sends are counted too
            // and their headers can be compared.
            posts.append(request);
            return post;
        });
    }

    void settle(CompanionMessagesState &state)
    {
        testsupport::runUntil([&] { return !state.state().booking.isLoading() && !state.state().messages.isLoading(); });
    }
    [[nodiscard]] int pageReads() const { return net.server.requestCount(QStringLiteral("GET"), kThreadPath); }

    FakeResponse booking = FakeResponse::envelope(threadBooking(Json::array({ "messages" })));
    FakeResponse post = FakeResponse::envelope(Json { { "id", "m9" } });
    QList<RecordedRequest> posts;
    testsupport::NetworkClientFixture net;
    // User "7" is the id isMine compares with. The container is declared after net because it
    // needs net's client, and is therefore destroyed before it.
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("7") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

// Whether the composer opens is the server's word on the booking: its "messages" action, and nothing while the
// booking loads or failed.
TEST_F(CompanionMessagesStateTest, SendingIsOpenOnlyForALoadedBookingThatAllowsMessages)
{
    struct Case {
        const char *what;
        FakeResponse booking;
        bool canSend;
        QString reason;
    };
    const QList<Case> cases {
        { "messages allowed", FakeResponse::envelope(threadBooking(Json::array({ "messages", "cancel" }))), true, {} },
        { "messages not allowed", FakeResponse::envelope(threadBooking(Json::array({ "cancel" }))), false,
            CompanionMessagesState::kNotAllowedReason },
        { "another workflow", FakeResponse::envelope([] {
              // The "messages" action is still allowed here, so the workflow alone must block
              // sending, with the same reason as a missing action.
              Json json = threadBooking(Json::array({ "messages" }));
              json["workflow"] = "legacy_v0";
              return json;
          }()),
            false, CompanionMessagesState::kNotAllowedReason },
        { "the booking failed", FakeResponse::json(500, Json { { "code", 50000 }, { "message", "服务繁忙" } }), false,
            CompanionMessagesState::kErrorReason },
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.what);
        booking = item.booking;
        // One container serves all the cases, so the booking is invalidated once its new answer is
        // in place; otherwise an earlier case's booking could decide this one.
        container.invalidate(companionBookingProvider(QStringLiteral("b/1")));
        CompanionMessagesState state(container, QStringLiteral("b/1"));
        EXPECT_EQ(state.state().sendBlockedReason(), CompanionMessagesState::kLoadingReason);
        settle(state);
        EXPECT_EQ(state.state().canSend(), item.canSend);
        EXPECT_EQ(state.state().sendBlockedReason(), item.reason);
        // With real text in the composer, the booking alone decides whether send() returns true.
        state.setComposer(QStringLiteral("你好"));
        EXPECT_EQ(testsupport::runTask(state.send()), item.canSend);
    }
}

// Mine by the signed-in user's id, "sender_id" when "sender_user_id" is absent; one page at a time.
TEST_F(CompanionMessagesStateTest, OnePageShowsAtATimeAndMineFollowsTheSenderId)
{
    CompanionMessagesState state(container, QStringLiteral("b/1"));
    settle(state);
    const CompanionMessagesView &latest = state.state();
    ASSERT_EQ(latest.messages.value().items.size(), 2);
    EXPECT_TRUE(latest.isMine(latest.messages.value().items.at(0)));
    EXPECT_FALSE(latest.isMine(latest.messages.value().items.at(1)));
    EXPECT_EQ(latest.messages.value().nextCursor, QStringLiteral("c2"));

    state.showPage(QStringLiteral("c2"));
    settle(state);
    EXPECT_EQ(net.server.requests().last().rawQuery, QStringLiteral("cursor=c2"));
    // One item and not three: the second page replaces the first instead of being added to it.
    ASSERT_EQ(state.state().messages.value().items.size(), 1);
    EXPECT_FALSE(state.state().isMine(state.state().messages.value().items.at(0)));
    EXPECT_FALSE(state.state().messages.value().nextCursor.has_value());
}

// Blank text sends nothing; a sent message empties the composer and brings the latest page back, read anew.
TEST_F(CompanionMessagesStateTest, ASentMessageClearsTheComposerAndShowsTheLatestPageAgain)
{
    CompanionMessagesState state(container, QStringLiteral("b/1"));
    settle(state);
    state.setComposer(QStringLiteral("  \n "));
    EXPECT_FALSE(testsupport::runTask(state.send()));
    EXPECT_TRUE(posts.isEmpty());

    // Leaving the latest page first gives the send something to undo: an empty viewedCursor
    // afterwards means the state went back to the latest page.
    state.showPage(QStringLiteral("c2"));
    settle(state);
    const int before = pageReads();
    state.setComposer(QStringLiteral("  明天十点见 "));
    EXPECT_TRUE(testsupport::runTask(state.send()));
    ASSERT_EQ(posts.size(), 1);
    // Blanks around the text are trimmed, and comparing the whole body also rules out any further
    // field.
    EXPECT_EQ(*posts.first().json, (Json { { "text", "明天十点见" } }));
    EXPECT_FALSE(posts.first().header("Idempotency-Key").isEmpty());
    EXPECT_EQ(state.state().composer, QString());
    EXPECT_FALSE(state.state().viewedCursor.has_value());
    settle(state);
    // The latest page was already read when the state settled, so only a higher count shows that
    // it was fetched again and not taken from what was held.
    EXPECT_GT(pageReads(), before);
    EXPECT_TRUE(net.server.requests().last().rawQuery.isEmpty());
    EXPECT_FALSE(state.state().sending);
}

// What the user wrote survives a failed send: the text stays, the failure is the banner's, and sending the same
// text again is the same request (the same idempotency key).
TEST_F(CompanionMessagesStateTest, AFailedSendKeepsTheTextAndItsResendReusesTheKey)
{
    CompanionMessagesState state(container, QStringLiteral("b/1"));
    settle(state);
    post = FakeResponse::json(503, Json { { "code", 50300 }, { "message", "服务暂不可用" } });
    state.setComposer(QStringLiteral("集合地点改到南门"));
    EXPECT_FALSE(testsupport::runTask(state.send()));
    EXPECT_EQ(state.state().composer, QStringLiteral("集合地点改到南门"));
    EXPECT_TRUE(state.state().commandFailure != nullptr);
    EXPECT_FALSE(state.state().sending);

    post = FakeResponse::envelope(Json { { "id", "m9" } });
    // The composer is not set again, so what goes out is the text kept from the failed send.
    EXPECT_TRUE(testsupport::runTask(state.send()));
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts.at(0).header("Idempotency-Key"), posts.at(1).header("Idempotency-Key"));
    EXPECT_EQ(state.state().composer, QString());
}

} // namespace
