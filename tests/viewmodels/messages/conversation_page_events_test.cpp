/*
 * Runs a whole conversation page against a scripted client and a clock moved by hand, and checks
 * what events, guard changes, recoveries and merges leave in it. Events sent by the client reach
 * the page's history, sending and receipts, and read reports come back out as counted client
 * calls. Advancing the clock fires timers, while runUntil waits for work that ends later, such as
 * guard synchronisation over the loopback server. Counts are therefore compared with a baseline
 * taken once the page is idle. The merge tests write state into the page's parts directly and then
 * merge messages over it.
 */
#include "viewmodels/messages/conversation_page_state_fixture.h"

#include "async/completer.h"
#include "models/im/im_media_draft.h"
#include "stores/messages/c2c_guard_record.h"

#include <gtest/gtest.h>

namespace {

using namespace conversationpagetest;

// A page showing m-0 and m-1 of the peer, loaded and idle.
struct OpenConversation : ConversationPageFixture {
    OpenConversation()
    {
        signInAndMarkGuardsReady();
        // Installed before open(), so that the first load already gets the two messages.
        client->onLoadMessages
            = [](ImConversationKey, qint64) -> QCoro::Task<QList<ImMessage>> { co_return pageMessages(2); };
        open();
        waitLoaded();
        // The page's own guard synchronisation runs against the loopback server.
        runUntil([this] { return page->context().c2cGuardSynced(); });
        // Lets timers started by the opening run out here, so that they do not add to the counts a
        // test takes later.
        advance(1s);
    }

    // Counts since the client was made, the opening included, so tests compare it with an earlier
    // value.
    [[nodiscard]] int readMarks() const { return client->callCount(QStringLiteral("markConversationRead")); }
};

TEST(ConversationPageEventsTest, MergesLiveMessagesAndCountsThoseArrivingAwayFromTheBottom)
{
    OpenConversation f;
    const int marksBefore = f.readMarks();
    const int scrollsBefore = f.scrollsToBottom;

    f.receive(pageMessage(QStringLiteral("m-2"), 2));
    EXPECT_EQ(f.messageIds().last(), QStringLiteral("m-2"));
    EXPECT_EQ(f.page->history().state().newMessageCount, 0);
    EXPECT_EQ(f.scrollsToBottom, scrollsBefore + 1);
    // The report waits for a timer and is then sent by a task, so the clock is moved first and the
    // call awaited after.
    f.advance(150ms);
    runUntil([&f, marksBefore] { return f.readMarks() == marksBefore + 1; });

    // Comes from another peer, so the list keeps its three messages m-0, m-1 and m-2.
    f.receive(pageMessage(QStringLiteral("x-1"), 3, false, QStringLiteral("someone-else")));
    EXPECT_EQ(f.page->history().state().messages.size(), 3)
        << f.messageIds().join(u',').toStdString() << " calls " << f.client->calls.join(u',').toStdString();

    // Puts the view away from the bottom: new messages are now counted and no longer scroll the
    // list.
    f.page->history().setScrollMetrics(ConversationScrollMetrics { 0, 600, 0 });
    f.receive(pageMessage(QStringLiteral("m-3"), 3));
    // The same id again is merged into the message already shown, so the count stays at 1 instead
    // of going to 2.
    f.receive(pageMessage(QStringLiteral("m-3"), 3));
    EXPECT_EQ(f.page->history().state().newMessageCount, 1);
    EXPECT_EQ(f.scrollsToBottom, scrollsBefore + 1);
    // The view need not be exactly at the end: 560 against 600 is near enough for the count to be
    // cleared.
    f.page->history().setScrollMetrics(ConversationScrollMetrics { 560, 600, 560 });
    f.page->history().handleMessageScroll(false);
    EXPECT_EQ(f.page->history().state().newMessageCount, 0);
}

TEST(ConversationPageEventsTest, HoldsOwnEchoesWhileASendRunsAndAppliesRecallsAndReceipts)
{
    OpenConversation f;
    // Stands in for a running text send, without going through the sending code.
    f.page->sending().update(
        [](ConversationSendingState &fields) { fields.pendingTextSendId = QStringLiteral("local-text:a"); });
    // While the send runs, an own message under a service id may be the copy of the local text, so
    // it is held apart; showing it at once could show the same text twice.
    f.receive(pageMessage(QStringLiteral("svc-1"), 5, true));
    EXPECT_EQ(f.page->sending().state().heldTextEchoes.size(), 1);
    EXPECT_FALSE(f.messageIds().contains(QStringLiteral("svc-1")));

    // A recall naming no conversation counts only for a shown message.
    f.client->emitEvent(ImMessageRecalled { QStringLiteral("elsewhere"), std::nullopt, std::nullopt });
    EXPECT_FALSE(f.page->history().state().recalledMessageIds.contains(QStringLiteral("elsewhere")));
    // The id is trimmed before it is looked up: " m-1 " finds m-1, which is the last message
    // because svc-1 is still held.
    f.client->emitEvent(ImMessageRecalled { QStringLiteral(" m-1 "), std::nullopt, std::nullopt });
    EXPECT_EQ(f.page->history().state().messages.last().visibility, ImMessageVisibility::Recalled);
    // This recall names the open conversation, so its id is kept although the message is not
    // loaded; a later merge of that message can then show it as recalled.
    f.client->emitEvent(
        ImMessageRecalled { QStringLiteral("not-loaded"), ImConversationKey::c2c(kPeer), std::nullopt });
    EXPECT_TRUE(f.page->history().state().recalledMessageIds.contains(QStringLiteral("not-loaded")));

    f.client->emitEvent(ImC2cReadReceipt { kPeer, kPageBase + 2s });
    EXPECT_EQ(f.page->receipts().peerReadState().readAt(), kPageBase + 2s);

    // Once the conversation ended, receipts and messages are ignored.
    f.terminatePeer();
    // Nine seconds is later than the two already recorded, so the read time would move forward if
    // the receipt still counted.
    f.client->emitEvent(ImC2cReadReceipt { kPeer, kPageBase + 9s });
    EXPECT_EQ(f.page->receipts().peerReadState().readAt(), kPageBase + 2s);
}

TEST(ConversationPageEventsTest, IgnoresMessagesWhileTheGuardIsNotSynchronised)
{
    OpenConversation f;
    // Only the store's readiness is withdrawn; the page's own synchronised flag stays as the
    // opening left it.
    f.guardReady(false);
    f.receive(pageMessage(QStringLiteral("m-9"), 9));
    EXPECT_FALSE(f.messageIds().contains(QStringLiteral("m-9")));
    // Read receipts still apply.
    f.client->emitEvent(ImC2cReadReceipt { kPeer, kPageBase + 1s });
    EXPECT_EQ(f.page->receipts().peerReadState().readAt(), kPageBase + 1s);
}

TEST(ConversationPageEventsTest, ReportsReadsOnlyWhileTheConversationIsOnTopAndInTheForeground)
{
    OpenConversation f;
    const int marksBefore = f.readMarks();

    // Covering the page puts the report off and does not lose it: it goes out after the page is on
    // top again and the timer has run.
    f.page->setRouteCurrent(false);
    f.receive(pageMessage(QStringLiteral("m-2"), 2));
    f.advance(1s);
    EXPECT_EQ(f.readMarks(), marksBefore);
    f.page->setRouteCurrent(true);
    f.advance(150ms);
    runUntil([&f, marksBefore] { return f.readMarks() == marksBefore + 1; });

    f.page->setAppResumed(false);
    f.receive(pageMessage(QStringLiteral("m-3"), 3));
    f.advance(1s);
    EXPECT_EQ(f.readMarks(), marksBefore + 1);
    f.page->setAppResumed(true);
    // The return to the foreground recovers, guard synchronisation included, over the loopback server; the
    // report follows once the reporter's timer has run after it.
    runUntil([&f, marksBefore] {
        // Moved at each poll, since the moment the timer is started is not known; a single step
        // could come too early and leave it waiting for ever.
        f.advance(150ms);
        return f.readMarks() == marksBefore + 2;
    });
    // Lets the recovery end, so that the teardown below is tested on an idle page.
    runUntil([&f] { return !f.page->load().state().recovering; });

    // Torn down: nothing further is reported.
    f.page->teardown();
    f.client->emitEvent(ImMessageReceived { pageMessage(QStringLiteral("m-4"), 4) });
    f.advance(1s);
    EXPECT_EQ(f.readMarks(), marksBefore + 2);
}

TEST(ConversationPageEventsTest, AFailedRecoveryKeepsTheShownServiceMessages)
{
    OpenConversation f;
    f.client->onLoadMessages = [](ImConversationKey, qint64) -> QCoro::Task<QList<ImMessage>> {
        throw ImClientException(QStringLiteral("拉取失败"), 7001, ImFailureKind::Unknown);
        // Never reached, but it makes the lambda a coroutine, so the exception comes out of the
        // awaited task and not out of the call itself.
        co_return QList<ImMessage> {};
    };
    // The failure stays inside the recovery: the task ends normally, and no error is set over
    // messages that are still good to read.
    testsupport::runTask(f.page->load().refreshAfterRecovery());
    EXPECT_EQ(f.page->history().state().messages.size(), 2);
    EXPECT_FALSE(f.page->load().state().error);
    EXPECT_FALSE(f.page->load().state().recovering);
    // Guard synchronisation does not depend on the message load, so it holds even though that load
    // failed.
    EXPECT_TRUE(f.page->context().c2cGuardSynced());
}

TEST(ConversationPageEventsTest, ARecoveryReplacesALocalCopyOnlyForAFailureThatWillNotPass)
{
    struct Case {
        const char *name;
        ImFailureKind kind;
        bool keepsCopy;
    };
    // A transient failure may pass, so the copy stays without an error; any other kind clears the
    // list and shows the failure's text.
    const Case cases[] = {
        { "transient", ImFailureKind::Transient, true },
        { "not transient", ImFailureKind::Unknown, false },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        OpenConversation f;
        // This flag makes the difference: the test above also fails with Unknown, but there the
        // messages came from the service and stay.
        f.page->load().update([](ConversationLoadState &fields) { fields.showingLocalRecords = true; });
        f.client->onLoadMessages = [kind = row.kind](ImConversationKey, qint64) -> QCoro::Task<QList<ImMessage>> {
            throw ImClientException(QStringLiteral("拉取失败"), 7002, kind);
            co_return QList<ImMessage> {};
        };
        testsupport::runTask(f.page->load().refreshAfterRecovery());
        EXPECT_EQ(f.page->load().state().showingLocalRecords, row.keepsCopy);
        // The two messages of the opening either both stay or both go.
        EXPECT_EQ(f.page->history().state().messages.size(), row.keepsCopy ? 2 : 0);
        EXPECT_EQ(f.errorText(), row.keepsCopy ? QString() : QStringLiteral("拉取失败"));
    }
}

TEST(ConversationPageEventsTest, TheForegroundDuringARecoveryStartsNoSecondOne)
{
    OpenConversation f;
    // Keeps the load unanswered, and so the recovery running, until the test completes it.
    Completer<QList<ImMessage>> answer;
    f.client->onLoadMessages = [&answer](ImConversationKey, qint64) -> QCoro::Task<QList<ImMessage>> {
        auto held = answer.future();
        co_return co_await std::move(held);
    };
    const int loadsBefore = f.client->callCount(QStringLiteral("loadMessages"));
    // Being told of the foreground starts a recovery even though no pause came before it.
    f.page->setAppResumed(true);
    runUntil([&f, loadsBefore] { return f.client->callCount(QStringLiteral("loadMessages")) == loadsBefore + 1; });
    EXPECT_TRUE(f.page->load().state().recovering);
    f.page->setAppResumed(false);
    f.page->setAppResumed(true);
    // Runs whatever is still queued, so a second load would have been counted by now.
    testsupport::runUntilSettled();
    EXPECT_EQ(f.client->callCount(QStringLiteral("loadMessages")), loadsBefore + 1);
    // The first recovery still takes its answer after the pause: the list grows from two messages
    // to three.
    answer.complete(pageMessages(3));
    runUntil([&f] { return !f.page->load().state().recovering; });
    EXPECT_EQ(f.page->history().state().messages.size(), 3);
}

TEST(ConversationPageEventsTest, AReopenedGuardReloadsOnceTheTurnEndsAndOnlyWhileTheChatMayOpen)
{
    OpenConversation f;
    const int loadsBefore = f.client->callCount(QStringLiteral("loadMessages"));
    f.page->load().reloadAfterGuardReopened();
    EXPECT_EQ(f.client->callCount(QStringLiteral("loadMessages")), loadsBefore) << "runs after the current work";
    runUntil([&f, loadsBefore] { return f.client->callCount(QStringLiteral("loadMessages")) == loadsBefore + 1; });
    // Ends the first reload before the second is asked for, so the count below belongs to one
    // request only.
    f.waitLoaded();

    f.page->load().reloadAfterGuardReopened();
    // The chat ends after the reload was asked for and before it runs, so whether the chat may
    // open has to be decided when it runs.
    f.terminatePeer();
    f.advance(1s);
    EXPECT_EQ(f.client->callCount(QStringLiteral("loadMessages")), loadsBefore + 1);
}

TEST(ConversationPageEventsTest, AGuardNotReadyAtOpenIsSynchronisedInTheBackground)
{
    ConversationPageFixture f;
    // Unlike OpenConversation, this does not mark the guard ready first, so the page has to do it
    // itself.
    f.start();
    f.open();
    f.waitLoaded();
    // The synchronisation marks the guard ready, which lets the chat go on.
    runUntil([&f] { return f.page->context().c2cGuardSynced(); });
    EXPECT_FALSE(f.page->context().isC2cBlocked());
}

// The merge rules every producer of messages goes through.
TEST(ConversationPageMergeTest, LocalTextCopiesStandForTheirFailedIdsUntilTheSentCopyArrives)
{
    OpenConversation f;
    ImMessage local = pageMessage(QStringLiteral("local-text:a"), 5, true);
    local.deliveryState = ImMessageDeliveryState::Sending;
    // Appended straight to the state, so the local copy is in place before any merge rule has run.
    f.page->history().update([&local](ConversationHistoryState &fields) { fields.messages.append(local); });
    f.page->sending().update([](ConversationSendingState &fields) {
        // Links the local id to the service ids its send has used; the merge needs this to know
        // that svc-1 and the local text are one message.
        fields.textSendMessageIds.insert(QStringLiteral("local-text:a"), { QStringLiteral("svc-1") });
    });

    ImMessage failed = pageMessage(QStringLiteral("svc-1"), 5, true);
    failed.deliveryState = ImMessageDeliveryState::Failed;
    // The failed copy is recognised through that link and left out: the local row, which is still
    // sending, stands for it.
    f.merge({ failed });
    EXPECT_EQ(
        f.messageIds(), (QStringList { QStringLiteral("m-0"), QStringLiteral("m-1"), QStringLiteral("local-text:a") }));

    // The sent copy takes the place of the local row, and the link is dropped because nothing is
    // left to match.
    f.merge({ pageMessage(QStringLiteral("svc-1"), 5, true) });
    EXPECT_EQ(f.messageIds(), (QStringList { QStringLiteral("m-0"), QStringLiteral("m-1"), QStringLiteral("svc-1") }));
    EXPECT_TRUE(f.page->sending().state().textSendMessageIds.isEmpty());
}

TEST(ConversationPageMergeTest, ASentMediaEchoRetiresExactlyTheDraftsThatSawItsId)
{
    // Outlives the conversation, whose teardown frees the drafts still held.
    int released = 0;
    OpenConversation f;
    const auto draftSeeing = [&released](ImMessageKind kind, const QString &seen) {
        // The last argument frees the draft's source; here it only counts how often that happens.
        auto draft
            = std::make_shared<ImMediaDraft>(kind, ImBinarySource {}, std::nullopt, [&released]() -> QCoro::Task<void> {
                  ++released;
                  co_return;
              });
        // Gives the draft the service id seen while sending, the only thing that ties it to an
        // echo, as the local row has another id.
        draft->update(ImMediaSendUpdate { seen, std::nullopt });
        return draft;
    };
    const auto image = draftSeeing(ImMessageKind::Image, QStringLiteral("svc-img"));
    const auto voice = draftSeeing(ImMessageKind::Voice, QStringLiteral("svc-voice"));
    const auto other = draftSeeing(ImMessageKind::File, QStringLiteral("svc-other"));
    f.page->history().update([](ConversationHistoryState &fields) {
        for (const auto &[id, second] : { std::pair { QStringLiteral("local-media:i"), 6 },
                 std::pair { QStringLiteral("local-media:v"), 7 }, std::pair { QStringLiteral("local-media:o"), 8 } })
            fields.messages.append(pageMessage(id, second, true));
    });
    // Each draft is stored under the id of its local row, so retiring one means removing both the
    // row and the entry.
    f.page->media().update([&](ConversationMediaState &fields) {
        fields.mediaDrafts.insert(QStringLiteral("local-media:i"), image);
        fields.mediaDrafts.insert(QStringLiteral("local-media:v"), voice);
        fields.mediaDrafts.insert(QStringLiteral("local-media:o"), other);
        // Held separately from the drafts, so a source can outlast its draft's entry, as the voice
        // does below.
        fields.heldMediaSources = { image, voice, other };
    });

    ImMessage imageEcho = pageMessage(QStringLiteral("svc-img"), 6, true);
    imageEcho.kind = ImMessageKind::Image;
    ImMessage voiceEcho = pageMessage(QStringLiteral("svc-voice"), 7, true);
    voiceEcho.kind = ImMessageKind::Voice;
    f.merge({ imageEcho, voiceEcho });
    // Freeing a source is a task of its own, so the event loop is run before the count is read.
    drainEvents();

    // The echoes carry seconds 6 and 7, so they stand before the untouched local row at second 8.
    EXPECT_EQ(f.messageIds(),
        (QStringList { QStringLiteral("m-0"), QStringLiteral("m-1"), QStringLiteral("svc-img"),
            QStringLiteral("svc-voice"), QStringLiteral("local-media:o") }));
    EXPECT_EQ(f.page->media().state().mediaDrafts.keys(), QStringList { QStringLiteral("local-media:o") });
    EXPECT_EQ(image->phase(), ImMediaPhase::sent);
    EXPECT_EQ(voice->phase(), ImMediaPhase::sent);
    EXPECT_EQ(released, 1) << "only the image's source is freed; the voice keeps its recording";
    EXPECT_FALSE(f.page->media().state().heldMediaSources.contains(image));
    EXPECT_TRUE(f.page->media().state().heldMediaSources.contains(voice));
}

TEST(ConversationPageMergeTest, KeepsRecalledIdsRecalledAndHidesHiddenAndGuardedMessages)
{
    OpenConversation f;
    // The two marks differ in effect: a recalled message keeps its place and is shown as recalled,
    // a hidden one does not appear.
    f.page->history().update([](ConversationHistoryState &fields) {
        fields.recalledMessageIds.insert(QStringLiteral("m-5"));
        fields.hiddenMessageIdentities.insert(QStringLiteral("m-6"));
    });
    f.merge({ pageMessage(QStringLiteral("m-5"), 5), pageMessage(QStringLiteral("m-6"), 6) });
    EXPECT_EQ(f.messageIds(), (QStringList { QStringLiteral("m-0"), QStringLiteral("m-1"), QStringLiteral("m-5") }));
    EXPECT_EQ(f.page->history().state().messages.last().visibility, ImMessageVisibility::Recalled);

    // A reopened chat whose cut-off lies at second 3: older messages go once the guard sync is ready.
    C2cConversationGuard reopened { 1, 7, kPeer, 2, QStringLiteral("relationship_reopened"), kPageBase + 3s,
        kPageBase + 3s };
    // The cut-off is at second 3, which puts m-0 and m-1 before it and m-5 and m-7 after it.
    const C2cGuardSnapshot snapshot(1, { C2cGuardRecord { .event = reopened, .cutoff = kPageBase + 3s } }, {});
    f.container->read(c2cGuardSnapshotProvider.notifier())->set(snapshot);
    f.guardReady(false);
    f.merge({ pageMessage(QStringLiteral("m-7"), 7) });
    EXPECT_TRUE(f.messageIds().contains(QStringLiteral("m-0"))) << "not filtered while the sync is not ready";
    f.guardReady(true);
    // Merging nothing still applies the rules to the messages already shown, so m-0 and m-1 go
    // without a new message arriving.
    f.merge({});
    EXPECT_EQ(f.messageIds(), (QStringList { QStringLiteral("m-5"), QStringLiteral("m-7") }));

    f.terminatePeer();
    // Once the chat has ended a merge empties the list: m-5 and m-7 go too, not just the arriving
    // m-8.
    f.merge({ pageMessage(QStringLiteral("m-8"), 8) });
    EXPECT_TRUE(f.page->history().state().messages.isEmpty());
}

} // namespace
