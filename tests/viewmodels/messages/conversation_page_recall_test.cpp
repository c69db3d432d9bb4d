/*
 * Drives the page's recall controller against a scripted chat client and checks what reaches the
 * service, the timeline and the toasts. A recall succeeds, fails with a message, or ends with an
 * unknown outcome; in the last case the page loads the messages again, up to three times, waiting
 * 250 ms and then 750 ms on the fixture's clock. RecallConversation answers the opening load and,
 * by default, those read-backs from one serviceCopy. Completers keep a request open so that a
 * second click or an account change can fall in the middle of it.
 */
#include "viewmodels/messages/conversation_page_state_fixture.h"

#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "services/im/im_recall_outcome_unknown_exception.h"

#include <gtest/gtest.h>

namespace {

using namespace conversationpagetest;

// A one-to-one page showing two messages, the second one mine and sent ten seconds ago.
struct RecallConversation : ConversationPageFixture {
    // Read afresh on each load, so a change made after setup shows up in later read-backs.
    QList<ImMessage> serviceCopy; // what loadMessages answers
    // One limit per load since setup; the tests count read-backs by its size.
    QList<qint64> loadLimits;

    RecallConversation()
    {
        signInAndMarkGuardsReady();
        serviceCopy = { pageMessage(QStringLiteral("m-0"), 0), ownRecent(QStringLiteral("mine-1")) };
        // Has to be in place before open(), because the opening load is what puts m-0 and mine-1
        // on the page.
        client->onLoadMessages = [this](ImConversationKey, qint64 limit) -> QCoro::Task<QList<ImMessage>> {
            loadLimits << limit;
            co_return QList<ImMessage>(serviceCopy); // a copy: the member must stay
        };
        open();
        waitLoaded();
        // Events wait for the guard sync, so a recall event emitted by a test would otherwise not
        // be applied at once.
        runUntil([this] { return page->context().c2cGuardSynced(); });
        // Drops the opening load, so that size 1 in a test means the first read-back.
        loadLimits.clear();
    }

    // Sets sentAt back from the fixture's clock by the given age. The default of 10 s lies inside
    // the recall window, 121 s lies past it.
    [[nodiscard]] ImMessage ownRecent(const QString &id, std::chrono::seconds age = 10s) const
    {
        ImMessage message = pageMessage(id, 0, true);
        message.sentAt = clock.now() - age;
        return message;
    }

    // The reference points into the page's message list and holds only until that list changes;
    // copy the message to keep it longer. An id that is not on the page throws, which ends the
    // test.
    [[nodiscard]] const ImMessage &shown(const QString &id) const
    {
        for (const ImMessage &message : page->history().state().messages) {
            if (message.id == id)
                return message;
        }
        throw std::runtime_error("not shown");
    }

    [[nodiscard]] int revokes() const { return client->callCount(QStringLiteral("revokeMessage")); }

    void failRevokeWithUnknownOutcome()
    {
        // The co_return after the throw is never reached, but it makes the lambda a coroutine: the
        // exception then travels inside the task instead of escaping from the call itself.
        client->onRevokeMessage = [](ImMessage) -> QCoro::Task<void> {
            throw ImRecallOutcomeUnknownException(QStringLiteral("撤回请求超时，正在确认最终结果"));
            co_return;
        };
    }

    // Moves through the two waits between the three read-backs.
    void runReadBacks()
    {
        runUntil([this] { return loadLimits.size() == 1; });
        testsupport::runUntilSettled(); // the wait before the next read starts
        // Advancing before the page has begun its wait would use up the time for nothing. The
        // reads fall at 0, 250 and 250 + 750 = 1000 ms.
        advance(250ms);
        runUntil([this] { return loadLimits.size() == 2; });
        testsupport::runUntilSettled(); // the wait before the next read starts
        advance(750ms);
        // No wait follows the third read, so the end shows in the emptied set of running recalls
        // and not in another load.
        runUntil([this] { return page->recall().state().recallingMessageIds.isEmpty(); });
    }
};

TEST(ConversationPageRecallTest, RecallsWithinTheWindowOnceAndRefusesPastIt)
{
    RecallConversation f;
    Completer<void> answer;
    // Stays open until answer.complete(), which keeps the first recall running while the second
    // click comes in.
    f.client->onRevokeMessage = [&answer](ImMessage) -> QCoro::Task<void> {
        auto held = answer.future();
        co_await std::move(held);
    };
    const ImMessage mine = f.shown(QStringLiteral("mine-1"));
    fireAndForget(f.page->recall().revokeMessage(mine));
    fireAndForget(f.page->recall().revokeMessage(mine)); // a second click while the first runs
    runUntil([&f] { return f.revokes() == 1; });
    EXPECT_TRUE(f.page->recall().state().recallingMessageIds.contains(QStringLiteral("mine-1")));
    answer.complete();
    runUntil([&f] { return f.page->recall().state().recallingMessageIds.isEmpty(); });
    // Counted again after the first recall ended, so a second request that was merely delayed
    // would show here too.
    EXPECT_EQ(f.revokes(), 1);
    EXPECT_EQ(f.shown(QStringLiteral("mine-1")).visibility, ImMessageVisibility::Recalled);
    EXPECT_TRUE(f.toasts.isEmpty());

    // A message sent 121 s ago is past the window: no request, the service's own text.
    ImMessage old = f.ownRecent(QStringLiteral("mine-2"), 121s);
    // mine-2 was never put on the page, so the window is judged from the message passed in.
    testsupport::runTask(f.page->recall().revokeMessage(old));
    EXPECT_EQ(f.revokes(), 1);
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("已超过消息可撤回时间") });
}

TEST(ConversationPageRecallTest, ReportsFailuresOnlyWhileTheSessionIsTheSame)
{
    struct Case {
        const char *name;
        std::exception_ptr failure;
        QString toast;
    };
    const Case cases[] = {
        { "chat failure", std::make_exception_ptr(ImClientException(QStringLiteral("当前消息不支持撤回"), std::nullopt,
                              ImFailureKind::Unknown)),
            QStringLiteral("当前消息不支持撤回") },
        { "anything else", std::make_exception_ptr(std::runtime_error("boom")), QStringLiteral("撤回消息失败，请稍后重试") },
    };
    // Each case gets a fresh page, so one case's toast cannot be taken for the next one's.
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        RecallConversation f;
        // The failure comes from the row: a chat exception shows its own text, while any other
        // exception gets the general text and "boom" stays hidden.
        f.client->onRevokeMessage = [&row](ImMessage) -> QCoro::Task<void> {
            std::rethrow_exception(row.failure);
            co_return;
        };
        testsupport::runTask(f.page->recall().revokeMessage(f.shown(QStringLiteral("mine-1"))));
        EXPECT_EQ(f.toasts, QStringList { row.toast });
        EXPECT_TRUE(f.page->recall().state().recallingMessageIds.isEmpty());
        EXPECT_EQ(f.shown(QStringLiteral("mine-1")).visibility, ImMessageVisibility::Normal);
    }

    // The account changes while the request runs: its failure shows nothing.
    RecallConversation f;
    Completer<void> answer;
    f.client->onRevokeMessage = [&answer](ImMessage) -> QCoro::Task<void> {
        auto held = answer.future();
        co_await std::move(held);
    };
    fireAndForget(f.page->recall().revokeMessage(f.shown(QStringLiteral("mine-1"))));
    runUntil([&f] { return f.revokes() == 1; });
    // Must come after the request has started. An account change before the recall would stop it
    // at the start with the login toast, as in the last part of this test.
    f.signIn(QStringLiteral("2"));
    answer.fail(ImClientException(QStringLiteral("聊天账号已切换，请重试"), std::nullopt, ImFailureKind::Unknown));
    testsupport::runUntilSettled();
    EXPECT_TRUE(f.toasts.isEmpty());

    // No session at the start.
    RecallConversation signedOut;
    // The page was opened for the earlier account, so after this sign-in the recall finds its
    // session gone and stops before it calls the client.
    signedOut.signIn(QStringLiteral("3"));
    testsupport::runTask(signedOut.page->recall().revokeMessage(signedOut.shown(QStringLiteral("mine-1"))));
    EXPECT_EQ(signedOut.toasts, QStringList { QStringLiteral("登录状态已失效，请重新登录") });
    EXPECT_EQ(signedOut.revokes(), 0);
}

TEST(ConversationPageRecallTest, AnUnknownOutcomeIsReadBackAndNeverSentAgain)
{
    // The service's copy shows the recall at the second read-back.
    {
        RecallConversation f;
        f.failRevokeWithUnknownOutcome();
        const QList<ImMessage> recalledCopy { f.serviceCopy[0], f.serviceCopy[1].asRecalled() };
        // The limit is logged before the copy is chosen, so the size is 1 on the first read, which
        // still answers Normal, and 2 on the second, which answers Recalled.
        f.client->onLoadMessages = [&f, recalledCopy](ImConversationKey, qint64 limit) -> QCoro::Task<QList<ImMessage>> {
            f.loadLimits << limit;
            co_return QList<ImMessage>(f.loadLimits.size() >= 2 ? recalledCopy : f.serviceCopy);
        };
        fireAndForget(f.page->recall().revokeMessage(f.shown(QStringLiteral("mine-1"))));
        runUntil([&f] { return f.loadLimits.size() == 1; });
        testsupport::runUntilSettled(); // the wait before the next read starts
        // One millisecond short of the wait; the 1 ms added below makes up the 250.
        f.advance(249ms);
        EXPECT_EQ(f.loadLimits.size(), 1) << "the second read waits 250 ms";
        f.advance(1ms);
        runUntil([&f] { return f.page->recall().state().recallingMessageIds.isEmpty(); });
        // Each read asks for 100 messages. The second one settles the outcome, so there is no
        // third.
        EXPECT_EQ(f.loadLimits, (QList<qint64> { 100, 100 }));
        EXPECT_EQ(f.shown(QStringLiteral("mine-1")).visibility, ImMessageVisibility::Recalled);
        EXPECT_EQ(f.revokes(), 1);
        EXPECT_TRUE(f.toasts.isEmpty());
    }
    // The message never shows as recalled: three reads, then the page says it could not tell.
    {
        RecallConversation f;
        f.failRevokeWithUnknownOutcome();
        fireAndForget(f.page->recall().revokeMessage(f.shown(QStringLiteral("mine-1"))));
        f.runReadBacks();
        EXPECT_EQ(f.loadLimits.size(), 3);
        EXPECT_EQ(f.revokes(), 1);
        EXPECT_EQ(f.toasts, QStringList { QStringLiteral("撤回结果暂未确认，请稍后刷新聊天记录") });
        EXPECT_EQ(f.shown(QStringLiteral("mine-1")).visibility, ImMessageVisibility::Normal);
        // The id may enter this set only once the recall is confirmed; a guess here would mark a
        // message that the service still shows as normal.
        EXPECT_FALSE(f.page->history().state().recalledMessageIds.contains(QStringLiteral("mine-1")));
        // A recall event arriving later still confirms it.
        f.client->emitEvent(ImMessageRecalled { QStringLiteral("mine-1"), ImConversationKey::c2c(kPeer), std::nullopt });
        // Checked with no wait in between, so the event has to take effect within emitEvent.
        EXPECT_EQ(f.shown(QStringLiteral("mine-1")).visibility, ImMessageVisibility::Recalled);
    }
}

TEST(ConversationPageRecallTest, ARecallEventDuringTheReadBackConfirmsAtOnceAndEndsTheReads)
{
    RecallConversation f;
    f.failRevokeWithUnknownOutcome();
    // The reply target quotes the message about to be recalled, so that its removal can be seen
    // below.
    f.page->sending().update(
        [&f](ConversationSendingState &fields) { fields.replyTarget = f.shown(QStringLiteral("mine-1")); });
    fireAndForget(f.page->recall().revokeMessage(f.shown(QStringLiteral("mine-1"))));
    runUntil([&f] { return f.loadLimits.size() == 1; });
    testsupport::runUntilSettled(); // the wait before the next read starts
    drainEvents();
    f.client->emitEvent(ImMessageRecalled { QStringLiteral("mine-1"), ImConversationKey::c2c(kPeer), std::nullopt });
    EXPECT_EQ(f.shown(QStringLiteral("mine-1")).visibility, ImMessageVisibility::Recalled);
    EXPECT_FALSE(f.page->sending().state().replyTarget.has_value()) << "the quote of a recalled message goes";
    // Lets the wait that was already running when the event came in run out. The attempt after it
    // finds the recall confirmed, so the load count stays at 1 and no toast says the result is
    // unknown.
    f.advance(250ms);
    testsupport::runUntilSettled();
    EXPECT_EQ(f.loadLimits.size(), 1) << "the next attempt answers without loading";
    EXPECT_TRUE(f.toasts.isEmpty());
    // One entry only: the end of the read-back does not record the id a second time after the
    // event did.
    EXPECT_EQ(f.page->history().state().recalledMessageOrder, QList<QString> { QStringLiteral("mine-1") });
}

TEST(ConversationPageRecallTest, KeepsTheNewest128RecalledIds)
{
    RecallConversation f;
    // Fills the set exactly to its limit, with r-0 the oldest and r-127 the newest.
    for (int i = 0; i < 128; ++i)
        f.page->recall().confirmMessageRecalled(QStringLiteral("r-%1").arg(i));
    f.page->recall().confirmMessageRecalled(QStringLiteral("r-5")); // held already: nothing dropped
    EXPECT_EQ(f.page->history().state().recalledMessageIds.size(), 128);
    EXPECT_TRUE(f.page->history().state().recalledMessageIds.contains(QStringLiteral("r-0")));
    // The 129th distinct id pushes out the oldest, r-0, and the size stays at 128. Repeating r-5
    // above did not count towards the limit.
    f.page->recall().confirmMessageRecalled(QStringLiteral("r-new"));
    EXPECT_EQ(f.page->history().state().recalledMessageIds.size(), 128);
    EXPECT_FALSE(f.page->history().state().recalledMessageIds.contains(QStringLiteral("r-0")));
    EXPECT_TRUE(f.page->history().state().recalledMessageIds.contains(QStringLiteral("r-new")));
}

} // namespace
