// A share sent from one account's chat client over the in-process chat service, as the other account receives it.
#include "services/share/in_app_share_sender.h"

#include "models/chat/chat_share_reference.h"
#include "models/share/chat_share_recipient.h"
#include "models/share/share_link.h"
#include "services/im/tencent_im_chat_client_send_fixture.h"
#include "utils/chat_message_links.h"

#include <gtest/gtest.h>

namespace {

// Used both to build the share link and to recognize it on the receiving side; with two different
// origins no card would be found.
const QString kOrigin = QStringLiteral("https://api.marovane.example");
// Mixes both letter cases, digits, an underscore and a hyphen, so link parsing that stopped at one
// of these would return a shorter token and fail the last check.
const QString kToken = QStringLiteral("Ab_-0123456789abcdefghijklmnopqrstuvwxyzABC");

// Joins the sending code to a real chat client and reads the result from the other account's
// events. Only the operations around the send are replaced, so the message text takes the same
// path as an ordinary chat message.
class InAppShareLocalServiceTest : public TencentImChatClientSendFixture {
protected:
    // The sender over Alice's real chat client; the server's checks answer yes.
    std::shared_ptr<InAppShareSender> sender()
    {
        InAppShareSender::Operations operations;
        operations.ensureConnected = []() -> QCoro::Task<void> { co_return; };
        operations.canSendTo = [](QString) -> QCoro::Task<bool> { co_return true; };
        // Receipts are off for this conversation, so the share goes out without a request for a
        // read receipt.
        operations.readReceiptsEnabled = [](qint64, QString) -> QCoro::Task<bool> { co_return false; };
        operations.recordReadReceipts = [](QString, bool) {};
        // Captures the fixture to reach its client, so the sender must not be used after the
        // fixture is gone. The arguments are passed on unchanged, which lets the test compare the
        // received text with the link itself.
        operations.sendTrackedText = [this](ImConversationKey key, QString text, ImMediaSendUpdateCallback onUpdate,
                                         ImSendOptions options) {
            return client->sendTrackedText(std::move(key), std::move(text), std::move(onUpdate), std::move(options));
        };
        return std::make_shared<InAppShareSender>(std::move(operations));
    }

    // The share references Bob's received messages carry: what his conversation draws as share cards.
    [[nodiscard]] QList<ChatShareReference> bobsShareCards() const
    {
        // Goes through each message received so far and each link in its text; links that do not
        // give a share reference for this origin are skipped, so ordinary links add no card.
        QList<ChatShareReference> cards;
        for (const ImMessageReceived &received : bobEventsOf<ImMessageReceived>()) {
            for (const ChatMessageLink &link : parseChatMessageLinks(received.message.text)) {
                if (const auto reference = ChatShareReference::fromLink(link, kOrigin))
                    cards << *reference;
            }
        }
        return cards;
    }
};

TEST_F(InAppShareLocalServiceTest, ASentShareReachesTheFriendAsAShareCardOfItsToken)
{
    logIn();
    bobChat();
    ShareLink link;
    link.shareId = 5;
    // Has the form origin, /s/, token. The receiver gets nothing but this text, so the token has
    // to be recovered from it.
    link.shareUrl = kOrigin + QStringLiteral("/s/") + kToken;
    ChatShareRecipient bob;
    bob.key = ImConversationKey::c2c(QStringLiteral("bob"));
    bob.title = QStringLiteral("Bob");

    // The first argument is a check that the sender can call; it answers true throughout, so
    // nothing calls the send off. The result describes the sending side only and does not show
    // that the message has arrived.
    const ChatShareSendResult result = await(sender()->send([] { return true; }, link, bob));
    EXPECT_EQ(result.state, ChatShareSendState::sent);
    EXPECT_EQ(result.message, InAppShareSender::kSentText);

    // Delivery may come after the send has finished, and first() on an empty list is not allowed,
    // so wait for an event before reading it.
    testsupport::runUntil([&] { return !bobEventsOf<ImMessageReceived>().isEmpty(); });
    const ImMessage received = bobEventsOf<ImMessageReceived>().first().message;
    EXPECT_EQ(received.text, link.shareUrl); // the plain link, nothing around it
    // From the receiver's side the conversation is named after the sender, so the key is alice
    // although the share was addressed to bob.
    EXPECT_EQ(received.conversationKey, ImConversationKey::c2c(QStringLiteral("alice")));
    const QList<ChatShareReference> cards = bobsShareCards();
    // Exactly one card: the link must be found in the text once, and no other received message may
    // add another.
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards.first().token, kToken);
}

} // namespace
