/*
 * Takes the connection controller through login, a kick, the login after it and a disconnect
 * against an in-process chat service. The loopback server's ticket handler has that same service
 * issue each signature, so the tickets and the chat logins concern one account. A second SDK
 * object on the service plays the other device, and it shares the controller's fake clock.
 */
#include "services/im/im_connection_fixture.h"

#include "platform/im/local_im_service.h"
#include "services/im/im_chat_client.h"
#include "platform/im/local_im_test_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace imconnectiontest;
using testsupport::FakeResponse;
using testsupport::runTask;
using testsupport::runUntil;

// The controller over the app's own chat client and the process's local chat service, end to end: tickets from the
// loopback API, signatures issued by the local service.
TEST(ImConnectionLocalServiceTest, LogsInOverTheLocalServiceRecoversFromAKickAndLogsOutAtDisconnect)
{
    testsupport::FakeClock clock { Clock::system().now() };
    testsupport::NetworkClientFixture net;
    useAppTimeOut(net);
    // Unlike ImConnectionFixture::start(), this leaves imChatClientProvider alone, so the
    // container supplies the client in place of the fake one.
    auto container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
        initialAuthTokensProvider.overrideWithValue(signedInAs(QStringLiteral("1"))),
        networkClientProvider.overrideWithValue(net.client()), imConnectionClockProvider.overrideWithValue(&clock) });
    const std::shared_ptr<LocalImService> service = container->read(localImServiceProvider);
    service->addAccount(QStringLiteral("im-1"), QStringLiteral("一号"));
    // The handler captures service and clock by reference. As service is declared after net it is
    // destroyed first, so no request may still be running when the test returns.
    net.server.on(QStringLiteral("POST"), kTicketPath, [&service, &clock](const testsupport::RecordedRequest &) {
        return FakeResponse::envelope(Json { { "sdk_app_id", service->sdkAppId() }, { "im_user_id", "im-1" },
            { "user_sig", service->issueUserSig(QStringLiteral("im-1"), std::chrono::hours(2)).toStdString() },
            { "expires_at", (clock.now() + std::chrono::hours(2)).toIsoUtc().toStdString() },
            { "account_status", "active" } });
    });
    const std::shared_ptr<ImConnectionController> controller = container->read(imConnectionStateProvider.notifier());
    const std::shared_ptr<ImChatClient> client = container->read(imChatClientProvider);

    runTask(controller->ensureConnected());
    EXPECT_EQ(controller->state(), ImConnectionState::Connected);
    EXPECT_EQ(runTask(client->getLoginStatus()), ImSdkLoginStatus::LoggedIn);

    // The same chat user signs in on another device: this one is kicked out, shows the notice and logs in again.
    LocalImClient other;
    other.sdk = std::make_unique<LocalImSdk>(*service, clock);
    EXPECT_TRUE(runTask(other.sdk->initSdk(service->sdkAppId(), &other.listener)).data);
    EXPECT_EQ(runTask(other.sdk->login(QStringLiteral("im-1"), service->issueUserSig(QStringLiteral("im-1"), 1h))).code, 0);
    runUntil([&container] { return container->read(sessionKickedOutNoticeProvider).has_value(); });
    // The login after the kick takes the account back, so the other device is kicked out in its
    // turn.
    runUntil([&other] { return other.listener.events.contains(QStringLiteral("kickedOffline")); });
    runTask(controller->ensureConnected());
    // One ticket for the first login and one after the kick; a third would mean that the
    // ensureConnected() above had started a login beside the recovery.
    EXPECT_EQ(net.server.requestCount(QStringLiteral("POST"), kTicketPath), 2);

    runTask(controller->disconnect());
    EXPECT_EQ(controller->state(), ImConnectionState::Disconnected);
    EXPECT_EQ(runTask(client->getLoginStatus()), ImSdkLoginStatus::LoggedOut);
    container.reset();
    net.endRequests();
}

} // namespace
