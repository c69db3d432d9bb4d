/*
 * Sends one typed text from the conversation page through the app's own chat client into
 * LocalImService and checks both ends. Only the platform's HTTP answers are scripted: the chat
 * ticket, the send check and the list of ended chats. These and the two accounts are set up before
 * the page starts; im-2 then logs in through an SDK of its own, the page loads and sends, and the
 * message is looked up on im-2's side by the id the page ended up showing.
 */
#include "viewmodels/messages/conversation_page_state_fixture.h"

#include "platform/im/local_im_service.h"
#include "platform/im/local_im_test_fixture.h"
#include "services/im/im_chat_client.h"
#include "viewmodels/messages/conversation_mention_controller.h"

#include <gtest/gtest.h>

namespace {

using namespace conversationpagetest;
using imconnectiontest::kTicketPath;
using imconnectiontest::signedInAs;
using testsupport::FakeResponse;
using testsupport::runTask;

// im-1 writes to im-2 from the conversation screen over the app's own chat client and the local chat service:
// the local copy gives way to the service's message, and im-2 receives the text.
TEST(ConversationPageSendLocalServiceTest, SendsTheTypedTextToThePeerEndToEnd)
{
    // Starts at the real time and is shared by the connection, the page and im-2's SDK, so they
    // agree on times such as the ticket's expiry.
    testsupport::FakeClock clock { Clock::system().now() };
    testsupport::NetworkClientFixture net;
    // Held by pointer so that the end of the test can destroy it at a chosen moment, after the
    // page.
    auto container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
        initialAuthTokensProvider.overrideWithValue(signedInAs(QStringLiteral("1"))),
        networkClientProvider.overrideWithValue(net.client()), imConnectionClockProvider.overrideWithValue(&clock) });
    const std::shared_ptr<LocalImService> service = container->read(localImServiceProvider);
    service->addAccount(QStringLiteral("im-1"), QStringLiteral("一号"));
    service->addAccount(QStringLiteral("im-2"), QStringLiteral("二号"));
    // The signature is issued by the same local service that im-1 then logs in to, and it is made
    // anew for each request.
    net.server.on(QStringLiteral("POST"), kTicketPath, [&service, &clock](const testsupport::RecordedRequest &) {
        return FakeResponse::envelope(Json { { "sdk_app_id", service->sdkAppId() }, { "im_user_id", "im-1" },
            { "user_sig", service->issueUserSig(QStringLiteral("im-1"), std::chrono::hours(2)).toStdString() },
            { "expires_at", (clock.now() + std::chrono::hours(2)).toIsoUtc().toStdString() },
            { "account_status", "active" } });
    });
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/c2c_send_authorizations/im-2"),
        [](const testsupport::RecordedRequest &) { return FakeResponse::envelope(Json { { "can_send", true } }); });
    // An empty last page: no chat is listed as ended, so this one stays open for sending.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/c2c-conversation-guards"),
        [](const testsupport::RecordedRequest &) {
            return FakeResponse::envelope(
                Json { { "items", Json::array() }, { "next_after_id", nullptr }, { "has_more", false } });
        });
    container->read(c2cGuardSyncReadyProvider.notifier())->set(true);

    LocalImClient other;
    other.sdk = std::make_unique<LocalImSdk>(*service, clock);
    // The SDK is initialised before the login, with the listener that belongs to im-2.
    ASSERT_TRUE(runTask(other.sdk->initSdk(service->sdkAppId(), &other.listener)).data);
    ASSERT_EQ(
        runTask(other.sdk->login(QStringLiteral("im-2"), service->issueUserSig(QStringLiteral("im-2"), 1h))).code, 0);

    auto page = std::make_unique<ConversationPageState>(
        *container, ConversationPageArgs { .conversation = ImConversationKey::c2c(QStringLiteral("im-2")) }, &clock);
    ConversationMentionController input;
    page->sending().setInputController(&input);
    page->start();
    page->setRouteCurrent(true);
    runUntil([&page] { return !page->load().state().loading; });
    ASSERT_FALSE(page->load().state().error) << page->load().state().errorMessage()->toStdString();

    // The spaces around the text have to be gone both on the page and in the copy im-2 receives.
    input.setText(QStringLiteral(" 明天见 "));
    runTask(page->sending().send());

    ASSERT_FALSE(page->history().state().messages.isEmpty());
    const ImMessage &shown = page->history().state().messages.last();
    // The prefix marks a local copy, so an id without it shows that the service's message has
    // taken over.
    EXPECT_FALSE(shown.id.startsWith(QStringLiteral("local-text:"))) << shown.id.toStdString();
    EXPECT_EQ(shown.text, QStringLiteral("明天见"));
    EXPECT_EQ(shown.deliveryState, ImMessageDeliveryState::Sent);
    // A count of one shows that the local copy was replaced and not left beside the service's
    // message.
    EXPECT_EQ(page->history().state().messages.size(), 1);
    // The peer's copy arrived: one unread message, with the text the page showed.
    EXPECT_EQ(service->totalUnread(QStringLiteral("im-2")), 1);
    // Looked up by the page's id, which ties the two ends to one and the same message.
    const auto delivered = service->messageFor(QStringLiteral("im-2"), shown.id);
    ASSERT_TRUE(delivered.ok());
    ASSERT_TRUE(delivered.data.textElem);
    EXPECT_EQ(delivered.data.textElem->text, QStringLiteral("明天见"));

    // The page goes first, while the input and the container it uses still exist. Draining last
    // runs the events left by the teardown while the clock and the fake server are still alive.
    page.reset();
    container.reset();
    drainEvents();
}

} // namespace
