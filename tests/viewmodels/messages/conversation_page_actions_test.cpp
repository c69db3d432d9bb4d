/*
 * Runs a conversation page's message actions from end to end against a fake chat client: opening
 * the menu, copying, replying, deleting, reporting and finding a quoted message. Each test starts
 * from a loaded page and then reads the toasts, the visible message ids and the state of the
 * page's parts. Actions that take time are started without waiting, and draining the events lets
 * them go on. A completer holds a delete open where the test must act in the middle of it.
 */
#include "viewmodels/messages/conversation_page_state_fixture.h"

#include "api/report/im_message_report_snapshot.h"
#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "models/im/im_client_exception.h"
#include "platform/clipboard/app_clipboard.h"
#include "platform/clipboard/clipboard_gate.h"
#include "platform/crypto/crypto.h"
#include "viewmodels/messages/conversation_message_action.h"
#include "viewmodels/messages/conversation_message_action_overlay_controller.h"

#include <gtest/gtest.h>

namespace {

using namespace conversationpagetest;

// A loaded one-to-one page showing m-0 and m-1 of the peer, with the clipboard open.
struct ActionsPage : ConversationPageFixture {
    ActionsPage()
    {
        // The consent check is static and thus shared beyond this page, which is why the
        // destructor puts an empty one back.
        ClipboardGate::setConsentTest([] { return true; });
        signInAndMarkGuardsReady();
        // Has to be in place before the page opens, because opening loads the messages.
        client->onLoadMessages
            = [](ImConversationKey, qint64) -> QCoro::Task<QList<ImMessage>> { co_return pageMessages(2); };
        open();
        waitLoaded();
        runUntil([this] { return page->context().c2cGuardSynced(); });
        advance(1s);
        // Drops whatever loading reported, so tests can compare the complete list of toasts.
        toasts.clear();
    }
    ~ActionsPage() { ClipboardGate::setConsentTest({}); }

    // Returns a copy, which stays valid when the action it is passed to removes the message from
    // the page.
    [[nodiscard]] ImMessage shown(int index) const { return page->history().state().messages.at(index); }
    [[nodiscard]] QStringList menu() const { return page->actions().actionOverlay().shownLabels(); }

    void choose(const QString &label)
    {
        // The overlay selects by position, so the label is looked up first; a missing label gives
        // -1 and fails the assertion below.
        const int index = int(menu().indexOf(label));
        ASSERT_GE(index, 0) << label.toStdString();
        page->actions().actionOverlay().select(index);
        // The entry runs after the menu has closed, so its effect shows only once the events are
        // drained.
        drainEvents();
    }
};

TEST(ConversationPageActionsTest, TheMenuOpensForWhatTheMessageOffersAndRunsAnEntryAfterClosing)
{
    ActionsPage f;
    f.page->actions().showMessageActions(f.shown(0), QPoint(100, 300));
    EXPECT_EQ(f.menu(), (QStringList { QStringLiteral("复制"), QStringLiteral("删除"), QStringLiteral("回复"), QStringLiteral("举报") }));

    f.choose(QStringLiteral("复制"));
    EXPECT_FALSE(f.page->actions().actionOverlay().isShowing());
    EXPECT_EQ(AppClipboard::text(), QStringLiteral("第0条"));
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("已复制") });

    // A press on a recalled message closes the open menu and opens none.
    f.page->actions().showMessageActions(f.shown(1), QPoint(100, 300));
    ASSERT_TRUE(f.page->actions().actionOverlay().isShowing());
    f.page->actions().showMessageActions(f.shown(1).asRecalled(), QPoint(100, 300));
    EXPECT_FALSE(f.page->actions().actionOverlay().isShowing());

    // A closed clipboard is one failure text.
    ClipboardGate::setConsentTest([] { return false; });
    // Called without the menu, which shows that the failure text comes from the action itself.
    f.page->actions().copyMessage(f.shown(1));
    EXPECT_EQ(f.toasts.last(), QStringLiteral("复制失败，请重试"));
}

TEST(ConversationPageActionsTest, ReplyTargetsANormalMessageAndRefusesARecalledOne)
{
    ActionsPage f;
    f.page->actions().replyToMessage(f.shown(1));
    ASSERT_TRUE(f.page->sending().state().replyTarget);
    EXPECT_EQ(f.page->sending().state().replyTarget->id, QStringLiteral("m-1"));

    f.page->recall().confirmMessageRecalled(QStringLiteral("m-0"));
    // The message passed in is fresh and carries no sign of the recall. The refusal rests on the
    // id the page has noted, and the earlier reply target is kept.
    f.page->actions().replyToMessage(pageMessage(QStringLiteral("m-0"), 0));
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("消息已撤回，无法回复") });
    EXPECT_EQ(f.page->sending().state().replyTarget->id, QStringLiteral("m-1"));

    // Hiding the replied message clears the reply.
    f.page->actions().hideMessageForCurrentPage(f.shown(1));
    EXPECT_FALSE(f.page->sending().state().replyTarget);
    EXPECT_EQ(f.messageIds(), QStringList { QStringLiteral("m-0") });
}

TEST(ConversationPageActionsTest, LocalDeleteHidesTheMessageForGoodAndBlocksASecondDelete)
{
    ActionsPage f;
    // Keeps the client's delete unfinished, so the test can look at the page while it runs.
    Completer<void> deleted;
    f.client->onDeleteMessageLocally = [&](ImMessage) -> QCoro::Task<void> {
        auto waiting = deleted.future();
        co_await std::move(waiting);
    };
    fireAndForget(f.page->actions().deleteMessage(f.shown(1)));
    drainEvents();
    EXPECT_TRUE(f.page->actions().state().deletingMessageIds.contains(QStringLiteral("m-1")));
    // The id is already in the deleting set, so this call must end without reaching the client;
    // the call count of 1 below proves it.
    fireAndForget(f.page->actions().deleteMessage(f.shown(1)));
    f.page->actions().showMessageActions(f.shown(1), QPoint(10, 10));
    EXPECT_FALSE(f.page->actions().actionOverlay().isShowing()) << "a message being deleted offers nothing";

    deleted.complete();
    drainEvents();
    EXPECT_EQ(f.client->callCount(QStringLiteral("deleteMessageLocally")), 1);
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("已从本机删除") });
    EXPECT_EQ(f.messageIds(), QStringList { QStringLiteral("m-0") });
    EXPECT_TRUE(f.page->actions().state().deletingMessageIds.isEmpty());

    // The service's history still has it; this page never shows it again.
    f.receive(pageMessage(QStringLiteral("m-1"), 1));
    EXPECT_EQ(f.messageIds(), QStringList { QStringLiteral("m-0") });
}

TEST(ConversationPageActionsTest, FailedDeletesKeepTheMessageAndSayWhyUnlessTheSessionMovedOn)
{
    struct Case {
        const char *name;
        std::function<void()> fail;
        QStringList toasts;
    };
    // A chat exception's own message is shown as it is. Any other exception gets a general text,
    // so "disk" does not reach the user.
    const QList<Case> cases = {
        { "chat failure", [] { throw ImClientException(QStringLiteral("删除失败（错误码：6017）"), 6017, ImFailureKind::Transient); },
            { QStringLiteral("删除失败（错误码：6017）") } },
        { "other failure", [] { throw std::runtime_error("disk"); }, { QStringLiteral("删除消息失败，请稍后重试") } },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        ActionsPage f;
        f.client->onDeleteMessageLocally = [&row](ImMessage) -> QCoro::Task<void> {
            // Throws inside the coroutine, so the error reaches the page through the awaited task,
            // as a real failure would.
            row.fail();
            co_return;
        };
        fireAndForget(f.page->actions().deleteMessage(f.shown(1)));
        drainEvents();
        EXPECT_EQ(f.toasts, row.toasts);
        EXPECT_EQ(f.messageIds(), (QStringList { QStringLiteral("m-0"), QStringLiteral("m-1") }));
        // The id must leave the deleting set after a failure too, or the message would offer no
        // menu and could not be deleted again.
        EXPECT_TRUE(f.page->actions().state().deletingMessageIds.isEmpty());
    }

    ActionsPage f;
    Completer<void> deleted;
    f.client->onDeleteMessageLocally = [&](ImMessage) -> QCoro::Task<void> {
        auto waiting = deleted.future();
        co_await std::move(waiting);
    };
    fireAndForget(f.page->actions().deleteMessage(f.shown(1)));
    drainEvents();
    // Another account signs in while the delete is open. The delete then succeeds, but its toast
    // would belong to the earlier session and is withheld.
    f.signIn(QStringLiteral("2"));
    deleted.complete();
    drainEvents();
    EXPECT_TRUE(f.toasts.isEmpty()) << f.toasts.join(u'|').toStdString();
}

TEST(ConversationPageActionsTest, RemovingALocalTextCopyDropsItsRecord)
{
    ActionsPage f;
    ImMessage local = pageMessage(QStringLiteral("local-text:a"), 9, true);
    local.deliveryState = ImMessageDeliveryState::Failed;
    // The copy lands behind m-0 and m-1, so it is at index 2 below.
    f.merge({ local });
    // Plants the send record by hand, since no real send took place; removing the copy must take
    // this record with it.
    f.page->sending().update([](ConversationSendingState &fields) {
        fields.textSendMessageIds.insert(QStringLiteral("local-text:a"), { QStringLiteral("s-1") });
    });
    f.page->actions().showMessageActions(f.shown(2), QPoint(10, 10));
    EXPECT_EQ(f.menu(), (QStringList { QStringLiteral("重试"), QStringLiteral("移除本地记录"), QStringLiteral("复制") }));
    f.choose(QStringLiteral("移除本地记录"));
    EXPECT_EQ(f.messageIds(), (QStringList { QStringLiteral("m-0"), QStringLiteral("m-1") }));
    EXPECT_FALSE(f.page->sending().state().textSendMessageIds.contains(QStringLiteral("local-text:a")));
}

TEST(ConversationPageActionsTest, ReportOpensTheReportScreenWithTheMessageSnapshot)
{
    ActionsPage f;
    QList<ImMessageReportSnapshot> opened;
    QStringList titles;
    // Read by the opener when it runs, so changing it later turns the next report into a cancelled
    // one.
    bool filed = true;
    f.page->actions().setMessageReportOpener([&](ImMessageReportSnapshot snapshot, QString title) -> QCoro::Task<bool> {
        opened << snapshot;
        titles << title;
        co_return filed;
    });

    // The padded id shows that the snapshot trims it, and the hash below is taken over the trimmed
    // form.
    ImMessage voice = pageMessage(QStringLiteral(" v-9 "), 3);
    voice.kind = ImMessageKind::Voice;
    voice.text = QStringLiteral("[语音]");
    fireAndForget(f.page->actions().reportMessage(voice));
    drainEvents();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(titles, QStringList { QStringLiteral("举报消息") });
    EXPECT_EQ(opened[0].contentType, QStringLiteral("audio"));
    EXPECT_EQ(opened[0].providerMessageId, QStringLiteral("v-9"));
    // The placeholder text of a voice message is not something the sender wrote, so it is left out
    // of the snapshot.
    EXPECT_FALSE(opened[0].displayText);
    EXPECT_FALSE(opened[0].imageUrl);
    // The hash covers the id, the content type and the content, joined by line breaks. A voice
    // message has no content here, so the input ends right after the second break.
    EXPECT_EQ(opened[0].contentHash,
        QString::fromLatin1(QCryptographicHash::hash(QByteArray("v-9\naudio\n"), QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("举报已提交，平台会尽快处理") });

    // A cancelled report says nothing; a file cannot be reported; my own message offers no report at all.
    filed = false;
    fireAndForget(f.page->actions().reportMessage(f.shown(0)));
    ImMessage file = pageMessage(QStringLiteral("f-1"), 4);
    file.kind = ImMessageKind::File;
    fireAndForget(f.page->actions().reportMessage(file));
    fireAndForget(f.page->actions().reportMessage(pageMessage(QStringLiteral("o-1"), 4, true)));
    drainEvents();
    // The voice message and m-0 opened the screen; the file and the own message stopped before it.
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(f.toasts.mid(1), QStringList { QStringLiteral("当前消息类型暂不支持举报") });
}

TEST(ConversationPageActionsTest, LocatingAQuoteGlidesInProportionOrSaysWhyNot)
{
    ActionsPage f;
    QList<double> fractions;
    QObject::connect(f.page.get(), &ConversationPageState::scrollToFractionRequested, f.page.get(),
        [&fractions](double fraction) { fractions << fraction; });
    // Only the id is filled in, so finding the message cannot depend on any other field of the
    // quote.
    const auto quote = [](const QString &id) {
        ImReplyReference reply;
        reply.providerMessageId = id;
        return reply;
    };

    // The message is loaded, but without scroll metrics there is no place to glide to, and the
    // text is the same as for a missing message.
    f.page->actions().locateReply(quote(QStringLiteral("m-1")));
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("原消息暂未加载") }) << "no scroll position yet";

    f.page->history().setScrollMetrics(ConversationScrollMetrics { 0, 600, 0 });
    // Adds m-2 to m-4, making five messages. The target m-2 is at index 2, so the fraction is 2 /
    // (5 - 1) = 0.5.
    f.merge(pageMessages(3, 2));
    f.page->actions().locateReply(quote(QStringLiteral("m-2")));
    f.page->actions().locateReply(quote(QStringLiteral("m-7")));
    // Recalled but still in the list, so the answer is the recall text and not the one for a
    // message that is not loaded.
    f.page->recall().confirmMessageRecalled(QStringLiteral("m-4"));
    f.page->actions().locateReply(quote(QStringLiteral("m-4")));
    EXPECT_EQ(fractions, QList<double> { 0.5 });
    EXPECT_EQ(f.toasts.mid(1), (QStringList { QStringLiteral("原消息暂未加载"), QStringLiteral("原消息已撤回") }));

    f.page->actions().hideMessageForCurrentPage(f.shown(0));
    // The list shrinks with each pass, so index 1 is a new message every time: four messages
    // become three, two and then one.
    for (int i = 0; i < 3; ++i)
        f.page->actions().hideMessageForCurrentPage(f.shown(1));
    ASSERT_EQ(f.messageIds().size(), 1);
    f.page->actions().locateReply(quote(f.messageIds().first()));
    // With one message, the count minus one is zero and cannot serve as a divisor, so this case
    // needs its own result.
    EXPECT_EQ(fractions.last(), 0.0) << "one message loaded: the start";
}

} // namespace
