/*
 * Sends one reply from alice to bob through the local IM fixture and maps what each side gets
 * back, so the mapper is tried on messages that went through a real send. The reply reference is
 * encoded into the send parameters, travels with the message and must come out of the mapper equal
 * to what went in.
 */
#include "services/im/tencent_im_model_mapper.h"

#include "models/im/im_message_metadata_codec.h"
#include "platform/im/local_im_test_fixture.h"

namespace {

class TencentImModelMapperRoundTripTest : public LocalImFixture {};

// What the local service hands a receiver is what the mapper reads: the text, the sender, the time, the
// conversation and the reply metadata written by the sender.
TEST_F(TencentImModelMapperRoundTripTest, MapsAReceivedReplyAndTheConversationItUpdates)
{
    auto alice = connect(QStringLiteral("alice"));
    auto bob = connect(QStringLiteral("bob"));

    // The whole struct is compared after the trip, so a field lost or altered on the way shows up.
    ImReplyReference reply;
    reply.providerMessageId = QStringLiteral("m-0");
    reply.senderImUserId = QStringLiteral("bob");
    reply.messageKind = ImMessageKind::Image;
    reply.sentAt = clock.now();
    reply.preview = QStringLiteral("[图片]");
    ImSendOptions options;
    options.replyTo = reply;

    // The surrounding spaces must be gone from both the mapped message and the conversation
    // preview.
    auto created = await(alice->sdk->createTextMessage(QStringLiteral(" 收到 ")));
    ImSdkSendParams params;
    params.message = created.data.message;
    params.receiver = QStringLiteral("bob");
    params.cloudCustomData = ImMessageMetadataCodec::encode(options);
    const auto sent = await(alice->sdk->sendMessage(params, {}));
    testsupport::drainEvents();
    ASSERT_EQ(sent.code, 0);
    ASSERT_EQ(bob->listener.received.size(), 1);

    // No capture notice is mapped here, so no trust store is needed.
    const TencentImModelMapper mapper(nullptr, clock);
    const ImMessage received = mapper.message(bob->listener.received[0]);
    EXPECT_EQ(received.id, sent.data.msgId);
    EXPECT_EQ(received.conversationKey, ImConversationKey::c2c(QStringLiteral("alice")));
    EXPECT_EQ(received.senderId, QStringLiteral("alice"));
    EXPECT_EQ(received.text, QStringLiteral("收到"));
    EXPECT_EQ(received.kind, ImMessageKind::Text);
    EXPECT_FALSE(received.isMine);
    EXPECT_EQ(received.deliveryState, ImMessageDeliveryState::Sent);
    // The SDK timestamp is in seconds, hence the factor of 1000.
    EXPECT_EQ(received.sentAt, Instant::fromMillis(*sent.data.timestamp * 1000));
    EXPECT_EQ(received.replyTo, reply);

    const ImMessage own = mapper.message(sent.data);
    EXPECT_TRUE(own.isMine);
    // A one-to-one key names the other party, so one message is filed under bob for alice and
    // under alice for bob.
    EXPECT_EQ(own.conversationKey, ImConversationKey::c2c(QStringLiteral("bob")));

    const auto conversation = bob->listener.conversation(QStringLiteral("c2c_alice"));
    ASSERT_TRUE(conversation);
    const std::optional<ImConversation> mapped = mapper.conversation(*conversation);
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->key, ImConversationKey::c2c(QStringLiteral("alice")));
    EXPECT_EQ(mapped->title, QStringLiteral("ALICE"));
    EXPECT_EQ(mapped->unreadCount, 1);
    EXPECT_EQ(mapped->lastMessageText, QStringLiteral("收到"));
    EXPECT_EQ(mapped->lastMessageAt, received.sentAt);
}

} // namespace
