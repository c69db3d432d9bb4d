#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/notification/network_notification_repository.h"
#include "platform/session/session_state.h"
#include "support/run_task.h"
#include "viewmodels/messages/message_center_summary_controller.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::runTask;

const QString kSummaryPath = QStringLiteral("/api/v1/message-center/summary");

MessageCenterSessionKey signedInKey(const QString &userId, qint64 generation = 1)
{
    return MessageCenterSessionKey{userId, generation, true, QStringLiteral("entry_home")};
}

Json summaryJson(int system, int announcements = 0)
{
    return Json{{"system_message_unread_count", system}, {"announcement_unread_count", announcements},
        {"incoming_friend_request_count", 1}, {"group_notification_count", 2}};
}

// The controller over the loopback server, with a key the test moves.
class MessageCenterSummaryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        repository = std::make_shared<NetworkNotificationRepository>(net.client());
        controller = std::make_unique<MessageCenterSummaryController>(
            [this] { return key; }, [this] { return std::static_pointer_cast<NotificationRepository>(repository); });
    }

    void answer(FakeResponse response) { net.server.on(QStringLiteral("GET"), kSummaryPath, std::move(response)); }
    [[nodiscard]] int summaryRequests() const { return net.server.requestCount(QStringLiteral("GET"), kSummaryPath); }
    void loadAndSettle()
    {
        controller->load(key);
        testsupport::runUntil([this] { return !controller->state().isLoading(); });
    }
    // What the badges show: the value only while it was loaded for the current key.
    [[nodiscard]] std::optional<MessageCenterSummary> visible() const
    {
        if (!controller->isLoadedFor(key) || !controller->state().hasValue())
            return std::nullopt;
        return controller->state().value();
    }

    testsupport::NetworkClientFixture net;
    std::shared_ptr<NetworkNotificationRepository> repository;
    MessageCenterSessionKey key = signedInKey(QStringLiteral("42"));
    std::unique_ptr<MessageCenterSummaryController> controller;
};

TEST(MessageCenterSessionKeyTest, LoadsOnlyForAFinishedOnboardingWithTokensAndAUser)
{
    SessionState session;
    session.accessToken = QStringLiteral("a");
    session.refreshToken = QStringLiteral("r");
    session.userId = QStringLiteral(" 42 ");
    session.nextStep = QStringLiteral("entry_home");
    session.generation = 3;
    const MessageCenterSessionKey key = MessageCenterSessionKey::of(session);
    EXPECT_EQ(key.userId, QStringLiteral(" 42 "));
    EXPECT_TRUE(key.canLoad());

    SessionState refreshed = session;
    refreshed.accessToken = QStringLiteral("a2");
    EXPECT_EQ(MessageCenterSessionKey::of(refreshed), key);

    struct Case {
        const char *name;
        std::function<void(SessionState &)> change;
    };
    for (const Case &row : {Case{"profile step", [](SessionState &s) { s.nextStep = QStringLiteral("complete_profile"); }},
             Case{"blank user", [](SessionState &s) { s.userId = QStringLiteral("   "); }},
             Case{"no refresh token", [](SessionState &s) { s.refreshToken = QString(); }},
             Case{"no user", [](SessionState &s) { s.userId.reset(); }}}) {
        SCOPED_TRACE(row.name);
        SessionState changed = session;
        row.change(changed);
        EXPECT_FALSE(MessageCenterSessionKey::of(changed).canLoad());
        EXPECT_NE(MessageCenterSessionKey::of(changed), key);
    }
}

TEST_F(MessageCenterSummaryTest, AKeyThatCannotLoadShowsTheZeroSummaryWithoutARequest)
{
    answer(FakeResponse::envelope(summaryJson(5)));
    key.nextStep = QStringLiteral("complete_profile");
    controller->load(key);
    EXPECT_EQ(visible(), MessageCenterSummary{});
    EXPECT_EQ(runTask(controller->refresh()), MessageCenterSummary{});
    key = signedInKey(QStringLiteral("  "));
    controller->load(key);
    EXPECT_EQ(visible(), MessageCenterSummary{});
    EXPECT_EQ(summaryRequests(), 0);
}

TEST_F(MessageCenterSummaryTest, ConcurrentRefreshesShareOneRequest)
{
    answer(FakeResponse::envelope(summaryJson(5)).withDelay(50));
    auto first = controller->refresh();
    auto second = controller->refresh();
    EXPECT_EQ(runTask(std::move(first)).systemMessageUnreadCount, 5);
    EXPECT_EQ(runTask(std::move(second)).systemMessageUnreadCount, 5);
    EXPECT_EQ(summaryRequests(), 1);
    EXPECT_EQ(visible()->systemMessageUnreadCount, 5);
}

TEST_F(MessageCenterSummaryTest, AFailedRefreshKeepsShownCountsAndFailsAFreshController)
{
    answer(FakeResponse::json(500, Json{{"code", 500}, {"message", "busy"}}));
    EXPECT_THROW((void)runTask(controller->refresh()), ApiException);
    EXPECT_TRUE(controller->state().hasError());
    EXPECT_EQ(visible(), std::nullopt);

    answer(FakeResponse::envelope(summaryJson(5)));
    (void)runTask(controller->refresh());
    answer(FakeResponse::json(500, Json{{"code", 500}, {"message", "busy"}}));
    EXPECT_THROW((void)runTask(controller->refresh()), ApiException);
    EXPECT_EQ(visible()->systemMessageUnreadCount, 5);
    runTask(controller->refreshSilently());
    EXPECT_EQ(visible()->systemMessageUnreadCount, 5);

    // A failed load leaves the loaded key alone, so the earlier counts stay visible.
    loadAndSettle();
    EXPECT_EQ(visible()->systemMessageUnreadCount, 5);
}

TEST_F(MessageCenterSummaryTest, AnAccountSwitchDropsThePendingResult)
{
    answer(FakeResponse::envelope(summaryJson(5)));
    (void)runTask(controller->refresh());
    answer(FakeResponse::envelope(summaryJson(9)).withDelay(50));
    auto pending = controller->refresh();
    key = signedInKey(QStringLiteral("43"), 2);
    EXPECT_EQ(visible(), std::nullopt);
    EXPECT_EQ(runTask(std::move(pending)).systemMessageUnreadCount, 9);
    // Answered for the old account: neither the value nor the loaded key were stored.
    EXPECT_EQ(visible(), std::nullopt);
    answer(FakeResponse::envelope(summaryJson(1)));
    loadAndSettle();
    EXPECT_EQ(visible()->systemMessageUnreadCount, 1);

    // A sign-out's key cannot load: the zero summary, so nothing to count.
    key = MessageCenterSessionKey{std::nullopt, 3, false, std::nullopt};
    controller->load(key);
    EXPECT_EQ(visible(), MessageCenterSummary{});
}

TEST_F(MessageCenterSummaryTest, LocalCorrectionsActOnlyOnCountsOfTheCurrentKey)
{
    controller->decrementAnnouncementUnreadCount();
    controller->updateSystemMessageUnreadCount(3);
    EXPECT_FALSE(controller->state().hasValue());

    answer(FakeResponse::envelope(summaryJson(5, 3)));
    loadAndSettle();
    controller->decrementAnnouncementUnreadCount();
    EXPECT_EQ(visible(), (MessageCenterSummary{5, 2, 1, 2}));
    controller->updateSystemMessageUnreadCount(-2);
    EXPECT_EQ(visible(), (MessageCenterSummary{0, 2, 1, 2}));
    controller->decrementAnnouncementUnreadCount();
    controller->decrementAnnouncementUnreadCount();
    controller->decrementAnnouncementUnreadCount();
    EXPECT_EQ(visible()->announcementUnreadCount, 0);

    key = signedInKey(QStringLiteral("43"), 2);
    controller->updateSystemMessageUnreadCount(7);
    EXPECT_EQ(controller->state().value().systemMessageUnreadCount, 0);
}

} // namespace
