/*
 * Runs a conversation page against the in-process chat service instead of a scripted client, with
 * a second account sending from its own SDK. The faked ticket endpoint issues the signature that
 * lets the page's account log in. Messages sent before the page exists must appear as history, and
 * a later one must arrive live. The service's unread total shows when a read report has really got
 * through.
 */
#include "viewmodels/messages/conversation_page_state_fixture.h"

#include "platform/im/local_im_service.h"
#include "platform/im/local_im_test_fixture.h"
#include "services/im/im_chat_client.h"

#include <gtest/gtest.h>

namespace {

using namespace conversationpagetest;
using imconnectiontest::kTicketPath;
using imconnectiontest::signedInAs;
using testsupport::FakeResponse;
using testsupport::runTask;

// Two accounts on the app's own chat client and the process's local chat service: the page of im-1's chat with
// im-2 shows what im-2 sent, follows new messages live and clears the unread count once it reported the read.
TEST(ConversationPageLocalServiceTest, ShowsHistoryFollowsLiveMessagesAndReportsTheReadEndToEnd)
{
    // One clock serves the container, the page and the other SDK, so advancing it moves send
    // times, ticket expiry and the read delay together.
    testsupport::FakeClock clock { Clock::system().now() };
    testsupport::NetworkClientFixture net;
    auto container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
        initialAuthTokensProvider.overrideWithValue(signedInAs(QStringLiteral("1"))),
        networkClientProvider.overrideWithValue(net.client()), imConnectionClockProvider.overrideWithValue(&clock) });
    const std::shared_ptr<LocalImService> service = container->read(localImServiceProvider);
    service->addAccount(QStringLiteral("im-1"), QStringLiteral("一号"));
    service->addAccount(QStringLiteral("im-2"), QStringLiteral("二号"));
    // Signature and expiry both last two hours, the expiry counted from the fake clock. The
    // handler refers to service and clock, so both must outlive the requests.
    net.server.on(QStringLiteral("POST"), kTicketPath, [&service, &clock](const testsupport::RecordedRequest &) {
        return FakeResponse::envelope(Json { { "sdk_app_id", service->sdkAppId() }, { "im_user_id", "im-1" },
            { "user_sig", service->issueUserSig(QStringLiteral("im-1"), std::chrono::hours(2)).toStdString() },
            { "expires_at", (clock.now() + std::chrono::hours(2)).toIsoUtc().toStdString() },
            { "account_status", "active" } });
    });
    // Set before the page is created, so that the load does not have to wait for a guard sync.
    container->read(c2cGuardSyncReadyProvider.notifier())->set(true);

    LocalImClient other;
    other.sdk = std::make_unique<LocalImSdk>(*service, clock);
    ASSERT_TRUE(runTask(other.sdk->initSdk(service->sdkAppId(), &other.listener)).data);
    ASSERT_EQ(
        runTask(other.sdk->login(QStringLiteral("im-2"), service->issueUserSig(QStringLiteral("im-2"), 1h))).code, 0);
    const auto sendFromOther = [&other, &clock](const QString &text) {
        // The step gives successive messages different, rising times, which fixes their order. It
        // also moves the page's clock.
        clock.advance(1s);
        ImSdkSendParams params;
        params.message = runTask(other.sdk->createTextMessage(text)).data.message;
        params.receiver = QStringLiteral("im-1");
        ASSERT_EQ(runTask(other.sdk->sendMessage(params, {})).code, 0);
    };
    sendFromOther(QStringLiteral("在吗"));
    sendFromOther(QStringLiteral("明天见"));

    auto page = std::make_unique<ConversationPageState>(
        *container, ConversationPageArgs { .conversation = ImConversationKey::c2c(QStringLiteral("im-2")) }, &clock);
    page->start();
    page->setRouteCurrent(true);
    runUntil([&page] { return !page->load().state().loading; });
    ASSERT_FALSE(page->load().state().error) << page->load().state().errorMessage()->toStdString();
    ASSERT_EQ(page->history().state().messages.size(), 2);
    EXPECT_EQ(page->history().state().messages.first().text, QStringLiteral("在吗"));
    EXPECT_EQ(page->history().state().messages.last().text, QStringLiteral("明天见"));
    // Both messages are shown but still unread, because the report waits for the 150 ms advanced
    // next.
    EXPECT_EQ(service->totalUnread(QStringLiteral("im-1")), 2);

    clock.advance(150ms);
    runUntil([&service] { return service->totalUnread(QStringLiteral("im-1")) == 0; });

    // The helper advances the clock before it sends, so that second does not count towards the new
    // message's read delay, and the unread total is 1 until the next 150 ms.
    sendFromOther(QStringLiteral("到了"));
    runUntil([&page] { return page->history().state().messages.size() == 3; });
    EXPECT_EQ(page->history().state().messages.last().text, QStringLiteral("到了"));
    EXPECT_EQ(service->totalUnread(QStringLiteral("im-1")), 1);
    clock.advance(150ms);
    runUntil([&service] { return service->totalUnread(QStringLiteral("im-1")) == 0; });

    // The page was built on a reference to the container and has to go first. The drain then runs
    // whatever the teardown queued.
    page.reset();
    container.reset();
    drainEvents();
}

} // namespace
