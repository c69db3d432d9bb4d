#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "models/im/im_conversation.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/auth/session_cleanup_registry.h"
#include "support/run_task.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"
#include "viewmodels/messages/message_center_summary_providers.h"
#include "viewmodels/messages/message_tab_badge_count.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using testsupport::FakeResponse;
using testsupport::runUntil;

const QString kProvidersSummaryPath = QStringLiteral("/api/v1/message-center/summary");

class MessageCenterSummaryProvidersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImConversation first;
        first.key = ImConversationKey::c2c(QStringLiteral("a"));
        first.unreadCount = 3;
        ImConversation second;
        second.key = ImConversationKey::c2c(QStringLiteral("b"));
        second.unreadCount = 100;
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            networkClientProvider.overrideWithValue(net.client()),
            sessionDiagnosticsClearProvider.overrideWithValue([] {}),
            displayedImConversationsProvider.overrideWithValue(
                AsyncValue<ImConversationList>::data({first, second})),
        });
    }

    void signIn(const QString &userId, const QString &nextStep = QStringLiteral("entry_home"))
    {
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("acc"), nextStep, QStringLiteral("ref"), {.persist = false, .userId = userId});
    }
    std::optional<MessageCenterSummary> visible() { return container->read(visibleMessageCenterSummaryProvider); }
    [[nodiscard]] int requests() const { return net.server.requestCount(QStringLiteral("GET"), kProvidersSummaryPath); }

    testsupport::NetworkClientFixture net;
    std::unique_ptr<ProviderContainer> container;
};

TEST_F(MessageCenterSummaryProvidersTest, TheVisibleCountsFollowTheSessionKey)
{
    net.server.on(QStringLiteral("GET"), kProvidersSummaryPath,
        FakeResponse::envelope(Json{{"system_message_unread_count", 4}, {"announcement_unread_count", 1}}));
    signIn(QStringLiteral("42"), QStringLiteral("complete_profile"));
    EXPECT_EQ(visible(), MessageCenterSummary{});
    EXPECT_EQ(requests(), 0);

    signIn(QStringLiteral("42"));
    runUntil([this] { return visible().has_value() && visible()->systemMessageUnreadCount == 4; });
    const std::shared_ptr<MessageCenterSummaryController> controller
        = container->read(messageCenterSummaryProvider.notifier());
    // The messages tab adds the four counts to the conversations' unread counts.
    EXPECT_EQ(container->read(messageTabBadgeCountProvider), 103 + 4 + 1);

    // An invalidation loads again on the same controller.
    container->invalidate(messageCenterSummaryProvider);
    EXPECT_EQ(container->read(messageCenterSummaryProvider.notifier()), controller);
    runUntil([this] { return requests() == 2; });

    refreshMessageCenterSummary(*container);
    runUntil([this] { return requests() == 3; });

    // Signed out: the zero summary, with no request.
    container->read(sessionStoreProvider.notifier())->clear();
    EXPECT_EQ(visible(), MessageCenterSummary{});
    EXPECT_EQ(container->read(messageTabBadgeCountProvider), 103);
    testsupport::runUntilSettled();
    EXPECT_EQ(requests(), 3);
}

TEST(MessageCenterSignOutTest, SignOutInvalidatesTheNotificationAndSummaryProvidersAndClearsTheFriendCache)
{
    const SessionCleanupRegistry registry = defaultSessionCleanups();
    QStringList invalidated;
    for (const SessionCleanupRegistry::NamedInvalidation &entry : registry.invalidations())
        invalidated << QString::fromStdString(entry.name);
    QStringList cleared;
    for (const SessionCleanupRegistry::NamedClear &entry : registry.accountClears())
        cleared << QString::fromStdString(entry.name);
    EXPECT_TRUE(cleared.contains(QStringLiteral("friendListCache")));
    const QStringList expectedOrder = { QStringLiteral("imConversationsProvider"),
        QStringLiteral("notificationRepositoryProvider"), QStringLiteral("notificationPreferencesRepositoryProvider"),
        QStringLiteral("messageCenterSummaryProvider"), QStringLiteral("friendsProvider"),
        QStringLiteral("incomingFriendRequestCountProvider"), QStringLiteral("friendContactMatchesProvider"),
        QStringLiteral("chatGroupConversationProfilesProvider"), QStringLiteral("chatGroupTitleOverridesProvider") };
    qsizetype at = -1;
    for (const QString &name : expectedOrder) {
        SCOPED_TRACE(name.toStdString());
        const qsizetype next = invalidated.indexOf(name);
        ASSERT_GT(next, at);
        at = next;
    }
}

} // namespace
