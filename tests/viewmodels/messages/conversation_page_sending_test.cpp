/*
 * Follows a text from the input to the message left on the page, for one-to-one chats and groups.
 * A send that may start puts up a local copy under a "local-text:" id, asks the server whether it
 * may go out, and only then calls the chat client. Success swaps the local copy for the service's
 * message; failure leaves it as Failed or Unknown. The tests script onSendTrackedText to hold,
 * fail or answer that last step, and mostly wait until the client was called before they close the
 * page, change the account or move the clock.
 */
#include "viewmodels/messages/conversation_page_sending_fixture.h"

#include "api/client/api_exception.h"
#include "services/im/im_send_rejected_exception.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <gtest/gtest.h>

namespace {

using namespace conversationpagetest;
namespace Texts = ConversationPageTexts;

TEST(ConversationPageSendingTest, ShowsTheLocalCopyAtOnceThenTheServiceCopyInItsPlace)
{
    SendingConversation f;
    // Set before the send, which must carry it as replyTo and clear it from the page.
    f.page->sending().update(
        [](ConversationSendingState &fields) { fields.replyTarget = pageMessage(QStringLiteral("m-1"), 1); });
    Completer<ImMessage> service;
    QString sentText;
    ImSendOptions sentOptions;
    f.client->onSendTrackedText = [&](ImConversationKey, QString text, ImMediaSendUpdateCallback onUpdate,
                                      ImSendOptions options) -> QCoro::Task<ImMessage> {
        sentText = text;
        sentOptions = options;
        // The page has to trim this id: it is looked up below as svc-9, without the spaces.
        onUpdate(ImMediaSendUpdate { QStringLiteral(" svc-9 "), std::nullopt });
        auto waiting = service.future();
        co_return co_await std::move(waiting);
    };

    f.type(QStringLiteral("  你好  "));
    f.startSend();
    // With the page cache off, the input and the reply go before any network step.
    EXPECT_TRUE(f.input.text().isEmpty());
    EXPECT_FALSE(f.page->sending().state().replyTarget);
    EXPECT_TRUE(f.page->sending().state().sending);
    // Found with no wait for the client's answer, so the copy is on the page while the request is
    // still open.
    const ImMessage *local = f.localCopy();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->text, QStringLiteral("你好"));
    EXPECT_EQ(local->deliveryState, ImMessageDeliveryState::Sending);
    EXPECT_TRUE(local->isMine);
    // Copied because the local message leaves the list once the send succeeds, and the pointer
    // would then dangle.
    const QString localId = local->id;

    runUntil([&] { return !sentText.isEmpty(); });
    EXPECT_EQ(sentText, QStringLiteral("你好"));
    ASSERT_TRUE(sentOptions.replyTo);
    EXPECT_EQ(sentOptions.replyTo->providerMessageId, QStringLiteral("m-1"));
    // This entry ties the local copy to the service's id, so that an echo of svc-9 can be told
    // from a new message.
    EXPECT_TRUE(f.page->sending().state().textSendMessageIds.value(localId).contains(QStringLiteral("svc-9")));

    // The service's echo arriving during the send is held back and merged once the send settled.
    ImMessage echo = sentCopy(QStringLiteral("svc-9"), QStringLiteral("你好"));
    runUntil([&f] { return f.page->context().c2cGuardSynced(); }); // events wait for the guard the send rechecked
    f.receive(echo);
    EXPECT_EQ(f.page->sending().state().heldTextEchoes.size(), 1);
    // The result and the held echo are the same message. The count of 1 below shows that they end
    // up as one row and not two.
    service.complete(echo);
    f.waitSendSettled();
    EXPECT_EQ(f.shown(localId), nullptr);
    ASSERT_NE(f.shown(QStringLiteral("svc-9")), nullptr);
    EXPECT_EQ(f.messageIds().count(QStringLiteral("svc-9")), 1);
    EXPECT_FALSE(f.page->sending().state().textSendMessageIds.contains(localId));
    EXPECT_TRUE(f.toasts.isEmpty());
}

// The conversation closes while the chat service holds the message, and the send then fails: the holder is gone,
// so nothing more of the send runs (a sanitizer build sees any touch of the closed page).
TEST(ConversationPageSendingTest, ASendThatFailsAfterTheConversationClosedEndsQuietly)
{
    SendingConversation f;
    Completer<ImMessage> service;
    bool handedOver = false;
    f.client->onSendTrackedText
        = [&](ImConversationKey, QString, ImMediaSendUpdateCallback, ImSendOptions) -> QCoro::Task<ImMessage> {
        handedOver = true;
        auto waiting = service.future();
        co_return co_await std::move(waiting);
    };
    f.type(QStringLiteral("马上到"));
    f.startSend();
    // The page may close only once the client has the message; closing earlier would test a send
    // that never reached the service.
    runUntil([&] { return handedOver; });
    f.page.reset();
    // Resumes the client's suspended task after the page is gone. The toasts and dialogs are
    // recorded in the fixture, which outlives the page, so they can still be checked.
    service.fail(ImSendRejectedException(QStringLiteral("消息发送失败"), 80001, ImFailureKind::Unknown));
    testsupport::runUntilIdle();
    EXPECT_TRUE(f.toasts.isEmpty());
    EXPECT_TRUE(f.failureDialogs.isEmpty());
}

TEST(ConversationPageSendingTest, ShowsTheWaitLineAfterThirtySecondsUntilTheSendSettles)
{
    SendingConversation f;
    Completer<ImMessage> service;
    f.client->onSendTrackedText
        = [&](ImConversationKey, QString, ImMediaSendUpdateCallback, ImSendOptions) -> QCoro::Task<ImMessage> {
        auto waiting = service.future();
        co_return co_await std::move(waiting);
    };
    f.type(QStringLiteral("慢"));
    f.startSend();
    // The send check comes first, so the clock is moved only after the client was called.
    runUntil([&] { return f.client->callCount(QStringLiteral("sendTrackedText")) == 1; });
    f.advance(29s);
    EXPECT_FALSE(f.page->sending().state().slowSendNotice);
    // A second send meanwhile is ignored and starts no wait of its own.
    f.type(QStringLiteral("再来"));
    // Refused because the first send still runs: the typed text stays in the input and no further
    // wait begins.
    f.startSend();
    EXPECT_EQ(f.input.text(), QStringLiteral("再来"));
    // 29 s + 1 s reaches the 30 s mark, counted from the first send.
    f.advance(1s);
    EXPECT_TRUE(f.page->sending().state().slowSendNotice);
    service.complete(sentCopy(QStringLiteral("svc-1"), QStringLiteral("慢")));
    f.waitSendSettled();
    EXPECT_FALSE(f.page->sending().state().slowSendNotice);
    // Longer than a full wait, so a timer left behind by the finished send would have fired by
    // now.
    f.advance(31s);
    EXPECT_FALSE(f.page->sending().state().slowSendNotice);
}

// Clearing the send history (the chat ended, the account changed) also ends the wait of the send still running:
// the wait line never shows afterwards, neither under the error view nor on the emptied timeline.
TEST(ConversationPageSendingTest, ClearingTheSendHistoryEndsTheWaitOfARunningSend)
{
    // Each row clears the history its own way; only the ended chat also leaves the page with an
    // error.
    const struct {
        const char *name;
        std::function<void(SendingConversation &)> clear;
        bool showsError;
    } cases[] = {
        { "the chat ended", [](SendingConversation &f) { f.terminatePeer(); }, true },
        { "the account changed",
            [](SendingConversation &f) {
                // Both the generation and the user differ from the page's own identity, so the
                // page has to treat this as another session.
                f.page->handleSessionIdentityChanged(
                    SessionIdentity { f.page->context().pageIdentity().generation + 1, QStringLiteral("2") });
            },
            false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SendingConversation f;
        f.page->listenToSharedState();
        Completer<ImMessage> service;
        f.client->onSendTrackedText
            = [&](ImConversationKey, QString, ImMediaSendUpdateCallback, ImSendOptions) -> QCoro::Task<ImMessage> {
            auto waiting = service.future();
            co_return co_await std::move(waiting);
        };
        f.type(QStringLiteral("慢"));
        f.startSend();
        runUntil([&] { return f.client->callCount(QStringLiteral("sendTrackedText")) == 1; });
        f.advance(10s);
        c.clear(f);
        drainEvents();
        EXPECT_EQ(bool(f.page->load().state().error), c.showsError);
        // 10 s + 31 s = 41 s since the send began, past the 30 s mark at which a wait that still
        // ran would show its line.
        f.advance(31s);
        EXPECT_FALSE(f.page->sending().state().slowSendNotice);
        // The request itself was never stopped. Its late answer still has to end the send, and
        // must not bring the line back.
        service.complete(sentCopy(QStringLiteral("svc-1"), QStringLiteral("慢")));
        f.waitSendSettled();
        EXPECT_FALSE(f.page->sending().state().slowSendNotice);
    }
}

TEST(ConversationPageSendingTest, ReportsEachFailureOnTheLocalCopyWithItsToastAndDialog)
{
    struct Case {
        const char *name;
        // May be empty; only the failed send check needs the fixture changed before the send.
        std::function<void(SendingConversation &)> arrange;
        std::exception_ptr error; // thrown by the chat client, after its progress report when reported
        // Decides between Failed and Unknown for errors other than a rejection: once the client
        // has reported progress, the message may have gone out, so the page cannot call it failed.
        bool reported = false;
        ImMessageDeliveryState expected;
        QString toast; // empty: none
        QString dialog;
    };
    // An explicit rejection settles the outcome, so the copy is Failed even though progress was
    // reported before it.
    const auto rejection = std::make_exception_ptr(
        ImSendRejectedException(QStringLiteral("消息包含敏感内容"), 80001, ImFailureKind::Unknown));
    const auto transient
        = std::make_exception_ptr(ImClientException(QStringLiteral("网络不稳定"), 6012, ImFailureKind::Transient));
    // The first row has no exception because its send check fails before the client is called. The
    // dialog adds the code when the error carries one, as in 6012 giving "错误码：6012", and otherwise
    // shows the plain text alone.
    const Case cases[] = {
        { "authorization request failed", [](SendingConversation &f) { f.authorizationStatus = 500; }, nullptr, false,
            ImMessageDeliveryState::Failed, Texts::kSendNetworkFailed, Texts::kFailureUnknown },
        { "rejected by the service", {}, rejection, true, ImMessageDeliveryState::Failed, QStringLiteral("消息包含敏感内容"),
            Texts::kFailureModeration + QStringLiteral("\n\n错误码：80001") },
        { "failed before the client took it", {}, transient, false, ImMessageDeliveryState::Failed,
            QStringLiteral("网络不稳定"), Texts::kFailureUnknown + QStringLiteral("\n\n错误码：6012") },
        { "failed after the client took it", {}, transient, true, ImMessageDeliveryState::Unknown,
            QStringLiteral("网络不稳定"), Texts::kFailureUnknown + QStringLiteral("\n\n错误码：6012") },
        { "not a chat failure", {}, std::make_exception_ptr(std::runtime_error("boom")), true,
            ImMessageDeliveryState::Unknown, Texts::kSendUnconfirmed, Texts::kFailureUnknown },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        SendingConversation f;
        if (row.arrange)
            row.arrange(f);
        f.client->onSendTrackedText = [&row](ImConversationKey, QString, ImMediaSendUpdateCallback onUpdate,
                                          ImSendOptions) -> QCoro::Task<ImMessage> {
            // The report comes before the throw, which is the order the Unknown rows depend on.
            if (row.reported)
                onUpdate(ImMediaSendUpdate { QStringLiteral("svc-x"), std::nullopt });
            std::rethrow_exception(row.error);
            co_return ImMessage();
        };
        f.type(QStringLiteral("一条消息"));
        f.startSend();
        f.waitSendSettled();
        const ImMessage *local = f.localCopy();
        ASSERT_NE(local, nullptr);
        EXPECT_EQ(local->deliveryState, row.expected);
        // The page cache is off, so a connection failure keeps the copy rather than handing the text back.
        EXPECT_TRUE(f.input.text().isEmpty());
        EXPECT_EQ(f.toasts, row.toast.isEmpty() ? QStringList() : QStringList { row.toast });
        // The dialog is asked for after the send has ended, so the cause and its code must have
        // been kept for this copy.
        runTask(f.page->sending().showMessageFailure(*local));
        EXPECT_EQ(f.failureDialogs, QStringList { row.dialog });
    }
}

// With the server away the send check fails, and so does the check of ended chats that follows the failure: the
// history and the failed copy stay on screen, and the copy goes out when retried once the server is back.
TEST(ConversationPageSendingTest, ATextThatFailsWhileTheServerIsAwayStaysWithTheHistoryAndGoesOutWhenRetried)
{
    SendingConversation f;
    f.page->listenToSharedState();
    bool away = true;
    // Reads the flag on every request, so the server can come back in the middle of the test.
    f.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/c2c-conversation-guards"),
        [&away](const testsupport::RecordedRequest &) {
            if (away)
                return testsupport::FakeResponse::json(503, Json::object());
            return testsupport::FakeResponse::envelope(
                Json { { "items", Json::array() }, { "next_after_id", nullptr }, { "has_more", false } });
        });
    f.authorizationStatus = 503;
    f.type(QStringLiteral("服务器不在也要留下"));
    f.startSend();
    f.waitSendSettled();
    // The failed send sets off a new guard check, seen here as the ready flag going false. Without
    // this wait the checks below could pass before the 503 had any effect on the page.
    runUntil([&f] { return !f.container->read(c2cGuardSyncReadyProvider); });
    testsupport::runUntilSettled();
    ASSERT_NE(f.localCopy(), nullptr) << f.messageIds().join(u',').toStdString();
    EXPECT_EQ(f.localCopy()->deliveryState, ImMessageDeliveryState::Failed);
    // A guard check that fails must not be taken for an ended chat: the loaded messages stay and
    // no error view appears.
    EXPECT_TRUE(f.messageIds().contains(QStringLiteral("m-0")) && f.messageIds().contains(QStringLiteral("m-1")));
    EXPECT_FALSE(f.page->load().state().error);
    EXPECT_EQ(f.toasts, QStringList { Texts::kSendNetworkFailed });

    away = false;
    // Both answers have to recover, since the retry goes through the send check again before it
    // reaches the client.
    f.authorizationStatus = 200;
    f.client->onSendTrackedText
        = [](ImConversationKey, QString text, ImMediaSendUpdateCallback, ImSendOptions) -> QCoro::Task<ImMessage> {
        co_return sentCopy(QStringLiteral("svc-3"), text);
    };
    // Passes a copy of the failed message, so the list may change while the retry runs.
    f.startSend(*f.localCopy());
    f.waitSendSettled();
    EXPECT_EQ(f.localCopy(), nullptr);
    ASSERT_NE(f.shown(QStringLiteral("svc-3")), nullptr);
    EXPECT_EQ(f.shown(QStringLiteral("svc-3"))->text, QStringLiteral("服务器不在也要留下"));
}

TEST(ConversationPageSendingTest, ARefusedPeerGetsTheRedNoticeAndAnEndedOneTheToast)
{
    {
        SendingConversation f;
        // The server itself answers the check here, with a refusal. The page therefore already
        // shows the local copy, marks it Failed and adds a notice under a prefix of its own.
        f.canSend = false;
        f.type(QStringLiteral("在吗"));
        f.startSend();
        f.waitSendSettled();
        ASSERT_NE(f.localCopy(), nullptr);
        EXPECT_EQ(f.localCopy()->deliveryState, ImMessageDeliveryState::Failed);
        const ImMessage *notice = f.localCopy(QStringLiteral("local-c2c-send-denied:"));
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->text, QStringLiteral("您不是对方好友，请添加后重试！"));
        EXPECT_TRUE(notice->isWarningNotice);
        EXPECT_EQ(notice->kind, ImMessageKind::System);
        EXPECT_FALSE(notice->isMine);
        // The red notice stands in for the toast, so the refusal is told only once.
        EXPECT_TRUE(f.toasts.isEmpty());
        EXPECT_EQ(f.client->callCount(QStringLiteral("sendTrackedText")), 0);
    }
    {
        SendingConversation f;
        // The page knows that the chat has ended before the send begins, so it makes no local copy
        // and leaves the text in the input.
        f.terminatePeer();
        f.type(QStringLiteral("在吗"));
        f.startSend();
        EXPECT_EQ(f.toasts, QStringList { Texts::kC2cSendEnded });
        EXPECT_EQ(f.localCopy(), nullptr);
        EXPECT_EQ(f.input.text(), QStringLiteral("在吗"));
    }
    {
        SendingConversation f;
        // Set directly on the load state. While the page shows local records, a send is refused at
        // once, just like in an ended chat but with the offline text.
        f.page->load().update([](ConversationLoadState &fields) { fields.showingLocalRecords = true; });
        f.type(QStringLiteral("在吗"));
        f.startSend();
        EXPECT_EQ(f.toasts, QStringList { Texts::kSendOffline });
        EXPECT_EQ(f.localCopy(), nullptr);
        EXPECT_EQ(f.input.text(), QStringLiteral("在吗"));
    }
}

TEST(ConversationPageSendingTest, ARetryKeepsItsIdAndTimeAndLeavesTheInputAlone)
{
    SendingConversation f;
    int attempts = 0;
    f.client->onSendTrackedText = [&](ImConversationKey, QString text, ImMediaSendUpdateCallback,
                                      ImSendOptions) -> QCoro::Task<ImMessage> {
        if (++attempts == 1)
            throw ImClientException(QStringLiteral("发送失败"), 1, ImFailureKind::Unknown);
        co_return sentCopy(QStringLiteral("svc-2"), text);
    };
    f.type(QStringLiteral("第一次"));
    f.startSend();
    f.waitSendSettled();
    ASSERT_NE(f.localCopy(), nullptr);
    // Copied because the retry and its result change the list this message was read from.
    const ImMessage failed = *f.localCopy();
    ASSERT_EQ(failed.deliveryState, ImMessageDeliveryState::Failed);

    // Moves the clock so that a retry stamped with a new time would no longer match the sentAt of
    // the failed copy.
    f.advance(5s);
    // A draft and a reply chosen after the failure belong to the next message, so the retry may
    // neither send nor clear them.
    f.type(QStringLiteral("草稿"));
    f.page->sending().update(
        [](ConversationSendingState &fields) { fields.replyTarget = pageMessage(QStringLiteral("m-0"), 0); });
    // Holds the retry open; without the gate the copy could already be replaced before its Sending
    // state is checked.
    Completer<void> gate;
    f.client->onSendTrackedText = [&](ImConversationKey, QString text, ImMediaSendUpdateCallback,
                                      ImSendOptions) -> QCoro::Task<ImMessage> {
        auto waiting = gate.future();
        co_await std::move(waiting);
        co_return sentCopy(QStringLiteral("svc-2"), text);
    };
    f.startSend(failed);
    const ImMessage *again = f.shown(failed.id);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->deliveryState, ImMessageDeliveryState::Sending);
    EXPECT_EQ(again->sentAt, failed.sentAt);
    // The retry reuses the row it started from, so the id must not appear twice.
    EXPECT_EQ(f.messageIds().count(failed.id), 1);
    gate.complete();
    f.waitSendSettled();
    EXPECT_EQ(f.shown(failed.id), nullptr);
    EXPECT_NE(f.shown(QStringLiteral("svc-2")), nullptr);
    EXPECT_EQ(f.input.text(), QStringLiteral("草稿"));
    EXPECT_TRUE(f.page->sending().state().replyTarget);
}

TEST(ConversationPageSendingTest, ASessionChangeDuringTheSendDropsItsResultSilently)
{
    SendingConversation f;
    Completer<ImMessage> service;
    f.client->onSendTrackedText
        = [&](ImConversationKey, QString, ImMediaSendUpdateCallback, ImSendOptions) -> QCoro::Task<ImMessage> {
        auto waiting = service.future();
        co_return co_await std::move(waiting);
    };
    f.type(QStringLiteral("换号前"));
    f.startSend();
    runUntil([&] { return f.client->callCount(QStringLiteral("sendTrackedText")) == 1; });
    // The echo comes in while the send is open. After the account change it may be neither held
    // nor shown, since it belongs to the earlier session.
    f.receive(sentCopy(QStringLiteral("svc-echo"), QStringLiteral("换号前")));
    f.signIn(QStringLiteral("2"));
    // Under an unchanged session this text would become a toast; here the failure must pass
    // without one.
    service.fail(ImClientException(QStringLiteral("聊天账号已切换，请重试"), std::nullopt, ImFailureKind::Unknown));
    f.waitSendSettled();
    EXPECT_TRUE(f.toasts.isEmpty());
    EXPECT_TRUE(f.page->sending().state().heldTextEchoes.isEmpty());
    EXPECT_EQ(f.shown(QStringLiteral("svc-echo")), nullptr);
}

// The id 42 and the provider id match the key the page is opened with, and the active membership
// allows entering the chat.
Json sendingGroupDetail()
{
    return Json { { "id", 42 }, { "name", "读书会" }, { "status", "active" }, { "provider_group_id", "@TGS#1" },
        { "can_enter_chat", true }, { "membership", Json { { "role", "member" }, { "status", "active" } } } };
}

TEST(ConversationPageSendingTest, AGroupSendReadsTheGroupsSettingOrSaysWhyItCannotSend)
{
    struct Case {
        const char *name;
        // Without this id the page cannot ask for the group's send settings, so the send stops
        // with its own reason.
        std::optional<qint64> chatGroupId;
        testsupport::FakeResponse answer;
        std::optional<QString> reason; // none: may send
    };
    // The refusal comes with HTTP status 200 and a code in the body, and its message is shown word
    // for word. A 503 carries no such message, so the page uses its general text.
    const Case cases[] = {
        { "read receipts off", 42,
            testsupport::FakeResponse::envelope(
                Json { { "id", 42 }, { "provider_group_id", "@TGS#1" }, { "read_receipts_enabled", false } }),
            std::nullopt },
        { "refused by the platform", 42,
            testsupport::FakeResponse::json(200, Json { { "code", 40301 }, { "message", "你已被移出该群" } }),
            QStringLiteral("你已被移出该群") },
        { "server down", 42, testsupport::FakeResponse::json(503, Json::object()), Texts::kGroupSendSettingsUnknown },
        { "no chat group id", std::nullopt, testsupport::FakeResponse::envelope(Json::object()),
            Texts::kGroupEntryIncomplete },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        ConversationPageFixture f;
        f.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/42"),
            [](const testsupport::RecordedRequest &) { return testsupport::FakeResponse::envelope(sendingGroupDetail()); });
        // Answers with the row's response, so the cases differ in this one request or in the id
        // the page was given.
        f.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/42/send-authorization"),
            [&row](const testsupport::RecordedRequest &) { return row.answer; });
        f.signInAndMarkGuardsReady();
        f.open(ConversationPageArgs {
            .conversation = ImConversationKey::group(QStringLiteral("@TGS#1")), .chatGroupId = row.chatGroupId });
        f.waitLoaded();
        ConversationMentionController input;
        f.page->sending().setInputController(&input);
        input.setText(QStringLiteral("大家好"));
        runTask(f.page->sending().send());
        if (!row.reason) {
            // The default is true, so this passes only when the page explicitly switched receipts
            // off for the group; a missing entry fails.
            EXPECT_EQ(f.client->groupReadReceiptSwitches.value(QStringLiteral("@TGS#1"), true), false);
            EXPECT_EQ(f.client->callCount(QStringLiteral("sendTrackedText")), 1);
            continue;
        }
        EXPECT_EQ(f.client->callCount(QStringLiteral("sendTrackedText")), 0);
        // value(0) gives an empty string when there is no toast, so a missing one fails the
        // comparison and does not read past the list.
        EXPECT_EQ(f.toasts.value(0), *row.reason);
        ASSERT_FALSE(f.page->history().state().messages.isEmpty());
        // The typed text is kept as a failed copy at the end of the timeline, although it never
        // reached the client.
        EXPECT_EQ(f.page->history().state().messages.last().deliveryState, ImMessageDeliveryState::Failed);
    }
}

} // namespace
