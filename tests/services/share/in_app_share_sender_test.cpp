/*
 * Drives InAppShareSender through whole sends, with scripted operations in place of the
 * connection, the permission checks and the chat client. The fixture logs each operation in one
 * step list, so the tests can check the order of work as well as the result: connect, then the
 * friend or group check, then the send. A failure is reported as failed or as unknown depending on
 * whether the chat client had already taken the message over. The session predicate, the single
 * send in flight and the time limit on the fake clock are tested as separate reasons to stop.
 */
#include "services/share/in_app_share_sender.h"

#include "api/client/api_exception.h"
#include "async/completer.h"
#include "models/share/chat_share_recipient.h"
#include "models/share/share_link.h"
#include "services/im/im_send_rejected_exception.h"
#include "support/fake_clock.h"
#include "support/fake_im_chat_client.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Fills in just the URL, because the URL by itself is the text that goes out. A blank one makes
// the share incomplete.
ShareLink shareLinkTo(const QString &url)
{
    ShareLink link;
    link.shareUrl = url;
    return link;
}

// The conversation key shows up as "c2c:bob" in the send step. Passing a blank id gives a
// recipient that is refused before any connection is made.
ChatShareRecipient shareFriend(const QString &imUserId = QStringLiteral("bob"))
{
    ChatShareRecipient recipient;
    recipient.key = ImConversationKey::c2c(imUserId);
    recipient.title = QStringLiteral("Bob");
    recipient.friendUserId = 8;
    return recipient;
}

// The key is valid whatever the argument, so std::nullopt tests a group whose conversation is
// known but whose numeric id is missing.
ChatShareRecipient shareGroup(std::optional<qint64> groupId = 12)
{
    ChatShareRecipient recipient;
    recipient.key = ImConversationKey::group(QStringLiteral("@TGS#1"));
    recipient.title = QStringLiteral("读书会");
    recipient.groupId = groupId;
    return recipient;
}

ImMessage deliveredAs(ImMessageDeliveryState state)
{
    ImMessage message;
    message.id = QStringLiteral("m1");
    message.deliveryState = state;
    return message;
}

// The sender over the scriptable chat client and a fake clock; the server's checks are plain answers here.
struct ShareSenderFixture {
    testsupport::FakeClock clock;
    testsupport::FakeImChatClient chat;
    // The predicate given to the sender reads this on each call, so a test can end the session in
    // the middle of a send by changing it.
    bool current = true;
    bool peerAllowed = true;
    bool receipts = false;
    // Shared by all operations. It grows across sends on one fixture, so a test that compares it
    // after an earlier send has to clear it first.
    QStringList steps;
    // Runs inside the connect operation, after its step is logged and before the sender gets
    // control back. That is the point where a sign-out during connecting can be simulated.
    std::function<void()> afterConnect;
    std::shared_ptr<InAppShareSender> sender;

    ShareSenderFixture()
    {
        InAppShareSender::Operations operations;
        operations.ensureConnected = [this]() -> QCoro::Task<void> {
            steps << QStringLiteral("connect");
            if (afterConnect)
                afterConnect();
            co_return;
        };
        operations.canSendTo = [this](QString imUserId) -> QCoro::Task<bool> {
            steps << QStringLiteral("can-send:") + imUserId;
            co_return peerAllowed;
        };
        operations.readReceiptsEnabled = [this](qint64 groupId, QString imGroupId) -> QCoro::Task<bool> {
            steps << QStringLiteral("receipts:%1:%2").arg(groupId).arg(imGroupId);
            co_return receipts;
        };
        operations.recordReadReceipts = [this](QString imGroupId, bool enabled) {
            steps << QStringLiteral("record:%1:%2").arg(imGroupId).arg(enabled);
        };
        operations.sendTrackedText = [this](ImConversationKey key, QString text, ImMediaSendUpdateCallback onUpdate,
                                         ImSendOptions options) {
            // The step is built before the key and text are moved into the chat client, since they
            // must not be read after the move.
            steps << QStringLiteral("send:") + key.value() + QLatin1Char(':') + text;
            return chat.sendTrackedText(std::move(key), std::move(text), std::move(onUpdate), std::move(options));
        };
        // The operations capture this fixture by pointer and the sender works with its clock, so
        // the fixture must stay where it is while a send is running.
        sender = std::make_shared<InAppShareSender>(std::move(operations), InAppShareSender::kSendLimit, clock);
    }

    ChatShareSendResult send(ChatShareRecipient recipient = shareFriend(),
        ShareLink link = shareLinkTo(QStringLiteral("https://m.example/s/abc")))
    {
        // Runs the send to its end, so it suits only sends that can finish without the clock being
        // moved from outside.
        return testsupport::runTask(sender->send([this] { return current; }, std::move(link), std::move(recipient)));
    }
};

TEST(InAppShareSenderTest, TheFourOutcomesOfASend)
{
    // Reports an update with a local id before throwing, which tells the sender that the message
    // was handed over. The co_return after the rethrow is never reached, but it makes the lambda a
    // coroutine, so the error arrives through the task and not at the call.
    const auto handedOverThen = [](std::exception_ptr error) {
        return [error](ImConversationKey, QString, ImMediaSendUpdateCallback onUpdate,
                   ImSendOptions) -> QCoro::Task<ImMessage> {
            onUpdate(ImMediaSendUpdate { QStringLiteral("local-1"), std::nullopt });
            std::rethrow_exception(error);
            co_return ImMessage {};
        };
    };
    // Throws without calling onUpdate, so the sender can conclude that nothing went out.
    const auto failingAtOnce = [](std::exception_ptr error) {
        return [error](ImConversationKey, QString, ImMediaSendUpdateCallback, ImSendOptions) -> QCoro::Task<ImMessage> {
            std::rethrow_exception(error);
            co_return ImMessage {};
        };
    };
    const auto delivered = [](ImMessageDeliveryState state) {
        return [state](ImConversationKey, QString, ImMediaSendUpdateCallback onUpdate,
                   ImSendOptions) -> QCoro::Task<ImMessage> {
            onUpdate(ImMediaSendUpdate { QStringLiteral("local-1"), std::nullopt });
            co_return deliveredAs(state);
        };
    };
    // An API failure carries text meant for the user and is shown as it is, while the chat
    // client's "sdk 6014" gives way to a general message.
    const auto apiFailure = std::make_exception_ptr(
        ApiException(ApiExceptionType::connection, QStringLiteral("网络连接失败，请检查网络设置")));
    const auto sdkFailure = std::make_exception_ptr(
        ImClientException(QStringLiteral("sdk 6014"), 6014, ImFailureKind::Transient));
    // A rejection is a definite answer, so it ends as failed even after the hand-over, where other
    // errors end as unknown.
    const auto rejected = std::make_exception_ptr(
        ImSendRejectedException(QStringLiteral("blocked"), 20007, ImFailureKind::Unknown));
    // The same sdkFailure appears twice: after the hand-over it gives unknown, before it gives
    // failed. An unknown result warns that the message may have arrived, so sending again could
    // duplicate it.
    const struct {
        const char *name;
        testsupport::FakeImChatClient::Handler<ImMessage, ImConversationKey, QString, ImMediaSendUpdateCallback,
            ImSendOptions>
            handler;
        ChatShareSendResult expected;
    } cases[] = {
        { "sent", delivered(ImMessageDeliveryState::Sent), { ChatShareSendState::sent, QStringLiteral("已发送") } },
        { "failed delivery", delivered(ImMessageDeliveryState::Failed),
            { ChatShareSendState::failed, QStringLiteral("消息未发送，请稍后重试") } },
        { "still sending", delivered(ImMessageDeliveryState::Sending),
            { ChatShareSendState::unknown, InAppShareSender::kUnknownText } },
        { "failure after hand-over", handedOverThen(sdkFailure),
            { ChatShareSendState::unknown, InAppShareSender::kUnknownText } },
        { "rejected after hand-over", handedOverThen(rejected),
            { ChatShareSendState::failed, QStringLiteral("消息未发送，请检查网络和聊天权限后重试") } },
        { "api failure before hand-over", failingAtOnce(apiFailure),
            { ChatShareSendState::failed, QStringLiteral("网络连接失败，请检查网络设置") } },
        { "chat failure before hand-over", failingAtOnce(sdkFailure),
            { ChatShareSendState::failed, QStringLiteral("消息未发送，请检查网络和聊天权限后重试") } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ShareSenderFixture f;
        f.chat.onSendTrackedText = c.handler;
        EXPECT_EQ(f.send(), c.expected);
        EXPECT_FALSE(f.sender->busy());
        // The steps are the same for each row, including the failing ones: one connect, one check
        // and one send, with no second attempt.
        EXPECT_EQ(f.steps, (QStringList { QStringLiteral("connect"), QStringLiteral("can-send:bob"),
                               QStringLiteral("send:c2c:bob:https://m.example/s/abc") }));
    }
}

TEST(InAppShareSenderTest, ChecksComeBeforeTheSendAndGroupsRecordTheirReceiptSetting)
{
    ShareSenderFixture f;
    f.chat.onSendTrackedText = [](ImConversationKey, QString, ImMediaSendUpdateCallback,
                                   ImSendOptions options) -> QCoro::Task<ImMessage> {
        // A share goes out as plain text: no reply, no share metadata, no mentions.
        EXPECT_EQ(options, ImSendOptions {});
        co_return deliveredAs(ImMessageDeliveryState::Sent);
    };
    // A blank friend id, a missing group id and a blank URL are each found before the connect
    // step, which is why the step list is still empty afterwards.
    EXPECT_EQ(f.send(shareFriend(QStringLiteral("  "))).message, InAppShareSender::kIncompleteText);
    EXPECT_EQ(f.send(shareGroup(std::nullopt)).message, InAppShareSender::kIncompleteText);
    EXPECT_EQ(f.send(shareFriend(), shareLinkTo(QStringLiteral(" "))).message, InAppShareSender::kIncompleteText);
    EXPECT_TRUE(f.steps.isEmpty());

    // The refusal comes from the can-send check, so the connection has been made by then but the
    // chat client is not called.
    f.peerAllowed = false;
    EXPECT_EQ(f.send(), (ChatShareSendResult { ChatShareSendState::failed, InAppShareSender::kPeerRefusedText }));
    EXPECT_EQ(f.chat.callCount(QStringLiteral("sendTrackedText")), 0);

    f.steps.clear();
    f.receipts = true;
    // The send succeeds although peerAllowed is still false, because that check applies to friends
    // and not to groups.
    EXPECT_EQ(f.send(shareGroup()).state, ChatShareSendState::sent);
    // The receipt setting is fetched with both group ids and recorded before the message goes out.
    // The trailing 1 is the enabled flag formatted as a number.
    EXPECT_EQ(f.steps, (QStringList { QStringLiteral("connect"), QStringLiteral("receipts:12:@TGS#1"),
                           QStringLiteral("record:@TGS#1:1"), QStringLiteral("send:group:@TGS#1:https://m.example/s/abc") }));
}

TEST(InAppShareSenderTest, ASessionChangeOrASecondSendIsRefusedAndASlowSendEndsUnknown)
{
    ShareSenderFixture f;
    // With the session already gone, the sender stops before connecting.
    f.current = false;
    EXPECT_EQ(f.send(), (ChatShareSendResult { ChatShareSendState::sessionChanged, InAppShareSender::kSessionChangedText }));
    EXPECT_TRUE(f.steps.isEmpty());

    // Signed out while connecting: nothing is sent.
    f.current = true;
    f.afterConnect = [&f] { f.current = false; };
    EXPECT_EQ(f.send().state, ChatShareSendState::sessionChanged);
    EXPECT_EQ(f.chat.callCount(QStringLiteral("sendTrackedText")), 0);
    f.afterConnect = {};
    f.current = true;

    Completer<ImMessage> never;
    f.chat.onSendTrackedText = [never](ImConversationKey, QString, ImMediaSendUpdateCallback,
                                   ImSendOptions) -> QCoro::Task<ImMessage> { co_return co_await never.future(); };
    // Calls the sender directly, because the fixture's send would wait for a result that cannot
    // come until the clock moves.
    auto first = f.sender->send([&f] { return f.current; }, shareLinkTo(QStringLiteral("https://m.example/s/abc")),
        shareFriend());
    testsupport::drainEvents();
    EXPECT_TRUE(f.sender->busy());
    // The second send is refused at once as failed, not unknown, since nothing of it has gone out.
    // The first one stays in flight.
    EXPECT_EQ(f.send(), (ChatShareSendResult { ChatShareSendState::failed, InAppShareSender::kBusyText }));
    // One millisecond short of the limit the send is still open, and the next millisecond ends it,
    // which pins the exact boundary.
    f.clock.advance(InAppShareSender::kSendLimit - 1ms);
    testsupport::drainEvents();
    EXPECT_TRUE(f.sender->busy());
    // No hand-over was reported, yet a send past the time limit may still have gone out.
    f.clock.advance(1ms);
    EXPECT_EQ(testsupport::runTask(std::move(first)),
        (ChatShareSendResult { ChatShareSendState::unknown, InAppShareSender::kUnknownText }));
    EXPECT_FALSE(f.sender->busy());
    // The chat client answers after the result was given. The late answer is let through here so
    // that the pending call ends while the fixture still exists.
    never.complete(deliveredAs(ImMessageDeliveryState::Sent));
    testsupport::drainEvents();
}

} // namespace
