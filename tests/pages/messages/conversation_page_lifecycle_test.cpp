/*
 * Runs a one-to-one conversation page against a local chat service and checks what happens while
 * it stays open: the window being minimised and restored, a message recalled, a remark changed,
 * and text typed during a send. The peer acts through its own SDK, and the page is watched through
 * its state holders and, where wording matters, its widgets. Most results arrive through the event
 * loop, so the tests poll for them. Steps that depend on the chat being ready first wait for the
 * c2c guard to sync.
 */
#include "pages/messages/conversation_page_router_fixture.h"

#include "components/common/nuvo_elided_label.h"
#include "components/messages/conversation_composer.h"
#include "components/messages/conversation_composer_input.h"
#include "components/messages/message_row_layout.h"
#include "components/messages/message_timeline_delegate.h"
#include "components/messages/message_timeline_model.h"
#include "components/messages/message_timeline_view.h"
#include "platform/lifecycle/app_foreground.h"
#include "services/im/im_voice_playback_controller.h"
#include "stores/messages/friend_conversation_remark_store.h"
#include "support/fake_voice_player.h"
#include "support/quick_typing.h"
#include "viewmodels/messages/c2c_read_reporter.h"
#include "viewmodels/messages/conversation_capture_holder.h"
#include "viewmodels/messages/conversation_group_context_holder.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_load_holder.h"
#include "viewmodels/messages/conversation_media_holder.h"
#include "viewmodels/messages/conversation_mention_controller.h"
#include "viewmodels/messages/conversation_message_actions_holder.h"
#include "viewmodels/messages/conversation_page_context.h"
#include "viewmodels/messages/conversation_page_state.h"
#include "viewmodels/messages/conversation_pins_holder.h"
#include "viewmodels/messages/conversation_recall_holder.h"
#include "viewmodels/messages/conversation_receipts_holder.h"
#include "viewmodels/messages/conversation_sender_profiles_holder.h"
#include "viewmodels/messages/conversation_sending_holder.h"
#include "viewmodels/messages/conversation_voice_holder.h"

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace conversationpageroutertest;

// The peer's text as the local chat service stored it, for a recall later.
ImSdkMessage sendPeerText(ConversationPageRouterFixture &f, const QString &text)
{
    // Moves the clock on first, so messages sent one after another are a second apart on it.
    f.clock.advance(1s);
    ImSdkSendParams params;
    params.message = runTask(f.peer.sdk->createTextMessage(text)).data.message;
    params.receiver = QStringLiteral("im-1");
    return runTask(f.peer.sdk->sendMessage(params, {})).data;
}

// Looks in the page's history state for an exact text, not at what is painted.
bool shows(const ConversationPage *page, const QString &text)
{
    for (const ImMessage &message : page->state().history().state().messages) {
        if (message.text == text)
            return true;
    }
    return false;
}

using testsupport::typeQuickly;

// Only a minimised (or hidden) application is away. While it is, arriving messages stay unread for the peer
// and voice stops; restoring the window reports them read. A change of focus to another program and back is no
// return: it starts no recovery, so the chat stays open for recalls and pins.
TEST(ConversationPageLifecycleTest, AMinimisedWindowIsAwayAndAChangeOfFocusIsNot)
{
    ConversationPageRouterFixture f;
    f.startRouter();
    ConversationPage *page = f.open(QStringLiteral("/conversations/c2c/im-2"));
    ASSERT_NE(page, nullptr);
    ConversationPageState &state = page->state();
    runUntil([&] { return state.context().c2cGuardSynced(); });
    bool recovered = false;
    // Connected only after the guard has synced, so nothing that happens while the page opens can
    // set the flag. The |= keeps it set once recovery was seen, even if it was over before the
    // check.
    QObject::connect(
        &state, &ConversationPageState::changed, page, [&] { recovered |= state.load().state().recovering; });

    f.sendFromPeer(QStringLiteral("在吗"));
    // Two things are awaited: the message is in the page, and the service counts nothing unread,
    // so the read report has arrived. This gives the later unread count of 1 a clean start.
    runUntil([&] { return shows(page, QStringLiteral("在吗")) && f.service->totalUnread(QStringLiteral("im-1")) == 0; });

    // Focus goes to another program and comes back, as the desktop reports it at every click.
    for (const Qt::ApplicationState focus : { Qt::ApplicationInactive, Qt::ApplicationActive })
        Q_EMIT qGuiApp->applicationStateChanged(focus);
    // Makes the foreground state evaluate itself now, so the checks below do not run before it has
    // dealt with the focus changes.
    AppForeground::instance().update();
    drainEvents();
    EXPECT_FALSE(recovered);
    EXPECT_TRUE(state.context().c2cGuardSynced());

    // A voice message plays until the window is minimised.
    QPointer<testsupport::FakeVoicePlayer> player;
    // The factory hands out a fake player, so playback needs no audio device. The QPointer turns
    // null by itself when the controller's player is destroyed.
    state.voice().setVoicePlayback(std::make_unique<ImVoicePlaybackController>([&player] {
        auto made = std::make_unique<testsupport::FakeVoicePlayer>();
        player = made.get();
        return made;
    }));
    // Built by hand and passed straight to the voice holder; it is never sent and does not appear
    // in the history.
    ImMessage voice;
    voice.id = QStringLiteral("local-media:voice");
    voice.conversationKey = ImConversationKey::c2c(QStringLiteral("im-2"));
    voice.kind = ImMessageKind::Voice;
    voice.isMine = true;
    voice.voice = ImVoiceContent {};
    voice.voice->durationSeconds = 3;
    voice.voice->localPath = QStringLiteral("/tmp/recording.m4a");
    runTask(state.voice().toggleVoicePlayback(voice));
    ASSERT_EQ(state.voice().voicePlaybackState().status, ImVoicePlaybackStatus::playing);

    QWidget *window = f.router->view()->window();
    // The window system may apply this late, so the test waits for the foreground state to change
    // before it expects playback to be idle.
    window->showMinimized();
    runUntil([] { return !AppForeground::instance().isInForeground(); });
    runUntil([&] { return state.voice().voicePlaybackState().status == ImVoicePlaybackStatus::idle; });

    f.sendFromPeer(QStringLiteral("你好"));
    runUntil([&] { return shows(page, QStringLiteral("你好")); });
    // The report waits for the window: held back, not sent.
    runUntil([&] {
        // Pending with no timer running means the report is held back. Pending alone could also
        // mean that its timer has yet to fire, and the unread check below would then pass too
        // early.
        return state.receipts().readReporter().isPending() && !state.receipts().readReporter().isTimerRunning();
    });
    // Only the message sent while minimised counts; the earlier one was already reported read.
    EXPECT_EQ(f.service->totalUnread(QStringLiteral("im-1")), 1);
    EXPECT_FALSE(recovered);

    window->showNormal();
    runUntil([] { return AppForeground::instance().isInForeground(); });
    runUntil([&] { return f.service->totalUnread(QStringLiteral("im-1")) == 0; });
    // Restoring, unlike a change of focus, may start a recovery. The message is looked for only
    // after that has ended, to show that it survived.
    runUntil([&] { return !state.load().state().recovering && state.context().c2cGuardSynced(); });
    EXPECT_TRUE(shows(page, QStringLiteral("你好")));
}

// Friend remarks name the peer in the reply bar and in the recalled label, and a remark given while the
// conversation is open renames them at once.
TEST(ConversationPageLifecycleTest, RemarksNameThePeerInTheReplyBarAndTheRecalledLabel)
{
    ConversationPageRouterFixture f;
    // Kept as the SDK message because revokeMessage needs it; its msgId later finds the recalled
    // row in the timeline.
    const ImSdkMessage first = sendPeerText(f, QStringLiteral("第一条"));
    f.sendFromPeer(QStringLiteral("第二条"));
    f.startRouter();
    ConversationPage *page = f.open(QStringLiteral("/conversations/c2c/im-2"));
    ASSERT_NE(page, nullptr);
    // The recall is sent only once the guard has synced, when the page is ready to follow it.
    runUntil([&] { return page->state().context().c2cGuardSynced(); });
    ASSERT_TRUE(runTask(f.peer.sdk->revokeMessage(first)).ok());
    runUntil([&] { return page->state().history().state().recalledMessageIds.contains(first.msgId); });

    ImMessage second;
    for (const ImMessage &message : page->state().history().state().messages) {
        if (message.text == QStringLiteral("第二条"))
            second = message;
    }
    // An empty id would mean that the loop found no such text, and the reply below would then be
    // to a blank message.
    ASSERT_FALSE(second.id.isEmpty());
    page->state().actions().replyToMessage(second);
    drainEvents();

    // Asks the delegate for the layout at the viewport's current width, as painting would. It is
    // asked anew on every call, so a label left over from the previous name would show up.
    const auto recalledLabel = [page, &first] {
        const MessageTimelineModel *model = page->timeline()->timelineModel();
        const QModelIndex index = model->index(model->rowOfIdentity(first.msgId));
        return page->timeline()->timelineDelegate()->layoutFor(index, page->timeline()->viewport()->width())->labelText;
    };
    // Reads the full text, because the visible one may be shortened to fit. While the bar has no
    // labels the result is empty and polling goes on.
    const auto replyTitle = [page] {
        auto *bar = page->composer()->findChild<QWidget *>(QStringLiteral("composer_reply_bar"));
        const QList<NuvoElidedLabel *> labels = bar->findChildren<NuvoElidedLabel *>();
        return labels.isEmpty() ? QString() : labels.first()->fullText();
    };
    // The cases run in order on one open page, each starting from the name the last one left.
    // Version 0 means that no remark is offered at all. Removing a remark is also an offer, with
    // no text and a higher version: 2 after 1.
    const struct {
        const char *name;
        std::optional<QString> remark;
        qint64 version;
        QString shownName;
    } cases[] = {
        { "no remark", std::nullopt, 0, QStringLiteral("二号") },
        { "a remark given", QStringLiteral("老同学"), 1, QStringLiteral("老同学") },
        { "the remark removed", std::nullopt, 2, QStringLiteral("二号") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.version > 0)
            f.container->read(friendConversationRemarksProvider.notifier())
                ->offer(QStringLiteral("im-2"), c.remark, 2, c.version);
        runUntil([&] { return replyTitle() == QStringLiteral("回复 ") + c.shownName; });
        // Not polled: once the reply bar has the new name, the recalled label must have it as
        // well.
        EXPECT_EQ(recalledLabel(), c.shownName + QStringLiteral(" 撤回了一条消息"));
    }
}

// Keys typed one every 60 ms into the open conversation all reach the text the page sends.
TEST(ConversationPageLifecycleTest, QuickTypingIntoTheConversationKeepsEveryCharacter)
{
    ConversationPageRouterFixture f;
    // Lets the page send to im-2. It is registered before the page opens, and the input is
    // expected to be enabled right after.
    f.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/c2c_send_authorizations/im-2"),
        [](const testsupport::RecordedRequest &) { return FakeResponse::envelope(Json { { "can_send", true } }); });
    f.sendFromPeer(QStringLiteral("在吗"));
    f.startRouter();
    ConversationPage *page = f.open(QStringLiteral("/conversations/c2c/im-2"));
    ASSERT_NE(page, nullptr);
    ConversationComposerInput *input = page->composer()->input();
    ASSERT_TRUE(input->isEnabled());
    input->setFocus();
    const QString typed = QStringLiteral("see you at 8, ok? 今天见");
    typeQuickly(input, typed);
    // Checked before sending, so characters lost while typing can be told from characters lost by
    // the send.
    EXPECT_EQ(page->mentionController()->text(), typed);
    EXPECT_TRUE(page->state().sending().state().hasInputText);
    // Typing on while the first message is sent.
    QTest::keyClick(input, Qt::Key_Return);
    // Typed without waiting for the send to finish. The sent message must hold only the first
    // text, and clearing the input for it must not take these two characters along.
    typeQuickly(input, QStringLiteral("再见"));
    runUntil([page] { return !page->state().sending().state().sending; });
    EXPECT_TRUE(shows(page, typed));
    EXPECT_EQ(page->mentionController()->text(), QStringLiteral("再见"));
}

} // namespace
