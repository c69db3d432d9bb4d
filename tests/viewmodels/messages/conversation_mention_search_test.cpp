/*
 * Follows a mention search from the typed text to the list of candidates. The search watches the
 * controller's active query, waits on a fake clock, calls the fetcher, and publishes query,
 * loading, candidates and error in one state. The recorder holds every answer back until the test
 * completes it, which makes late and superseded answers repeatable. After an answer the event loop
 * has to be drained before the state shows it. The last test covers the sorting helpers without a
 * search object.
 */
#include "viewmodels/messages/conversation_mention_search.h"

#include "async/cancelled_error.h"
#include "async/completer.h"
#include "models/im/im_message.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "viewmodels/messages/conversation_mention_controller.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

ChatGroupMember searchMember(qint64 userId, const QString &imUserId, const QString &nickname, const QString &sortKey = {})
{
    ChatGroupMember member;
    member.userId = userId;
    member.imUserId = imUserId;
    member.nickname = nickname;
    member.nicknameSortKey = sortKey;
    return member;
}

CursorPage<ChatGroupMember> candidatePage(QList<ChatGroupMember> members)
{
    CursorPage<ChatGroupMember> page;
    page.items = std::move(members);
    return page;
}

// Records every request and answers it when the test says so.
struct MentionFetchRecorder {
    struct Call {
        qint64 groupId;
        QString keyword;
        // Completed by the test, so a request stays under way for as long as the test needs.
        Completer<CursorPage<ChatGroupMember>> answer;
    };
    // Shared pointers keep each call valid for the fetcher and the test while the list grows.
    QList<std::shared_ptr<Call>> calls;

    ConversationMentionSearch::CandidateFetcher fetcher()
    {
        // Captures the recorder by address, so the recorder must outlive every search that holds
        // this fetcher.
        return [this](qint64 groupId, QString keyword) -> QCoro::Task<CursorPage<ChatGroupMember>> {
            auto call = std::make_shared<Call>(Call { groupId, keyword, {} });
            calls.append(call);
            return call->answer.future();
        };
    }
};

class ConversationMentionSearchTest : public ::testing::Test {
protected:
    // Puts the caret at the end of the text, where a typing user would have it.
    void type(const QString &text) { m_controller.setValue(ImTextEditingValue::collapsed(text, int(text.size()))); }

    testsupport::FakeClock m_clock;
    ConversationMentionController m_controller;
    MentionFetchRecorder m_fetches;
    // Declared last because it is built from the controller, the clock and the recorder above;
    // members are destroyed in reverse order, so it also goes first.
    ConversationMentionSearch m_search { &m_controller, m_clock, m_fetches.fetcher() };
};

} // namespace

TEST_F(ConversationMentionSearchTest, BareMarkSearchesAtOnceAndLettersAfterTheDebounce)
{
    m_search.setGroupId(42);
    type(QStringLiteral("@"));
    // A bare mark is a query with empty text, which differs from having no query at all.
    EXPECT_EQ(m_search.state().query, QString());
    EXPECT_TRUE(m_search.state().loading);
    // Even a search without a wait goes through the clock, so a zero advance is needed to start
    // it.
    m_clock.advance(0ms);
    ASSERT_EQ(m_fetches.calls.size(), 1);
    EXPECT_EQ(m_fetches.calls.at(0)->groupId, 42);
    EXPECT_EQ(m_fetches.calls.at(0)->keyword, QString());

    // The space in "@ab " ends the query and with it the wait begun by "@a". Typing "@ab" starts a
    // new full wait of 180 ms: nothing is sent after 179 ms, and the request goes out one
    // millisecond later. "a" alone is never requested.
    type(QStringLiteral("@a"));
    m_clock.advance(100ms);
    type(QStringLiteral("@ab "));
    type(QStringLiteral("@ab"));
    m_clock.advance(179ms);
    EXPECT_EQ(m_fetches.calls.size(), 1);
    m_clock.advance(1ms);
    ASSERT_EQ(m_fetches.calls.size(), 2);
    EXPECT_EQ(m_fetches.calls.at(1)->keyword, QStringLiteral("ab"));

    // The answer to the superseded empty keyword arrives late and is dropped.
    m_fetches.calls.at(0)->answer.complete(candidatePage({ searchMember(1, QStringLiteral("u1"), QStringLiteral("x")) }));
    testsupport::drainEvents();
    EXPECT_TRUE(m_search.state().candidates.isEmpty());
    EXPECT_TRUE(m_search.state().loading);

    m_fetches.calls.at(1)->answer.complete(candidatePage(
        { searchMember(2, QStringLiteral("u2"), QStringLiteral("abby")), searchMember(3, QStringLiteral(" "), QStringLiteral("abe")) }));
    testsupport::drainEvents();
    EXPECT_FALSE(m_search.state().loading);
    ASSERT_EQ(m_search.state().candidates.size(), 1); // a member without chat user id is never listed
    EXPECT_EQ(m_search.state().candidates.first().userId, 2);

    // Retyping the same keyword with candidates shown does not search again.
    type(QStringLiteral("@ab"));
    m_clock.advance(500ms);
    EXPECT_EQ(m_fetches.calls.size(), 2);
}

TEST_F(ConversationMentionSearchTest, FailureShowsTheErrorAndRetrySearchesAgain)
{
    m_search.setGroupId(5);
    type(QStringLiteral("hi @lo"));
    m_clock.advance(180ms);
    ASSERT_EQ(m_fetches.calls.size(), 1);
    m_fetches.calls.at(0)->answer.fail(std::runtime_error("offline"));
    testsupport::drainEvents();
    EXPECT_FALSE(m_search.state().loading);
    EXPECT_EQ(m_search.state().error, QStringLiteral("成员加载失败"));
    // The query survives the failure, so the panel can stay open on the same keyword.
    EXPECT_EQ(m_search.state().query, QStringLiteral("lo"));

    // Scheduling again serves as the retry. The keyword has not changed, but no candidates are
    // shown, so a new request is made. The error clears at once, while the request still waits the
    // usual 180 ms.
    m_search.schedule();
    EXPECT_TRUE(m_search.state().loading);
    EXPECT_FALSE(m_search.state().error.has_value());
    m_clock.advance(180ms);
    EXPECT_EQ(m_fetches.calls.size(), 2);
}

// A search the ended session cancelled shows no error, and a search whose panel went while it was under way takes
// no answer.
TEST_F(ConversationMentionSearchTest, ACancelledOrAbandonedSearchShowsNothing)
{
    m_search.setGroupId(5);
    type(QStringLiteral("@"));
    m_clock.advance(0ms);
    ASSERT_EQ(m_fetches.calls.size(), 1);
    m_fetches.calls.at(0)->answer.fail(CancelledError(QStringLiteral("signed out")));
    testsupport::drainEvents();
    // Cancellation leaves the state as it was, still loading, instead of turning it into a
    // failure.
    EXPECT_TRUE(m_search.state().loading);
    EXPECT_FALSE(m_search.state().error.has_value());

    // A second search on the same controller, clock and recorder, so its request is the recorder's
    // second call.
    auto closing = std::make_unique<ConversationMentionSearch>(&m_controller, m_clock, m_fetches.fetcher());
    closing->setGroupId(5);
    closing->schedule();
    m_clock.advance(0ms);
    ASSERT_EQ(m_fetches.calls.size(), 2);
    // Destroyed while its request is under way; the answer completed next must not reach the
    // destroyed object.
    closing.reset();
    m_fetches.calls.at(1)->answer.complete(candidatePage({ searchMember(1, QStringLiteral("u1"), QStringLiteral("阿青")) }));
    testsupport::drainEvents();
    EXPECT_TRUE(m_search.state().candidates.isEmpty());
}

TEST_F(ConversationMentionSearchTest, LeavingTheQueryOrAOneToOneChatHidesThePanel)
{
    type(QStringLiteral("@"));
    m_clock.advance(1s);
    EXPECT_TRUE(m_search.state().isIdle()); // no group: never searches
    EXPECT_TRUE(m_fetches.calls.isEmpty());

    // Zero counts as having no group, just like never setting one.
    m_search.setGroupId(0);
    type(QStringLiteral("@a"));
    m_clock.advance(1s);
    EXPECT_TRUE(m_fetches.calls.isEmpty());

    // Setting a group picks up the query already in the text, without another keystroke.
    m_search.setGroupId(9);
    EXPECT_TRUE(m_search.state().query.has_value());
    // Leaves the query before the 180 ms have passed, so the waiting search must be dropped as
    // well as the panel.
    type(QStringLiteral("@a b"));
    EXPECT_TRUE(m_search.state().isIdle());
    m_clock.advance(1s);
    EXPECT_TRUE(m_fetches.calls.isEmpty());
}

TEST_F(ConversationMentionSearchTest, SelectingInsertsAndHidesWhileALateAnswerIsDropped)
{
    m_search.setGroupId(3);
    type(QStringLiteral("@m"));
    // Lets the request go out first, so that the selection happens while an answer is still
    // expected.
    m_clock.advance(180ms);
    m_search.select(searchMember(4, QStringLiteral("u4"), QStringLiteral("Mia")));
    EXPECT_EQ(m_controller.text(), QStringLiteral("@Mia "));
    EXPECT_TRUE(m_search.state().isIdle());
    m_fetches.calls.at(0)->answer.complete(candidatePage({ searchMember(4, QStringLiteral("u4"), QStringLiteral("Mia")) }));
    testsupport::drainEvents();
    EXPECT_TRUE(m_search.state().isIdle());
}

TEST(ConversationMentionSortTest, RecentSpeakersFirstThenPrefixThenSortText)
{
    QList<ImMessage> messages;
    // The list runs from oldest to newest, and the result is the reverse. The padded id is trimmed
    // and the blank one is skipped.
    for (const QString &sender : { QStringLiteral("old"), QStringLiteral("u-bo"), QStringLiteral(" u-al "), QStringLiteral("") }) {
        ImMessage message;
        message.senderId = sender;
        messages.append(message);
    }
    const QStringList speakers = ConversationMentionSearch::recentSpeakersOf(messages);
    EXPECT_EQ(speakers, (QStringList { QStringLiteral("u-al"), QStringLiteral("u-bo"), QStringLiteral("old") }));

    // The keyword is matched without regard to case, so "bCarl" is a prefix match for "B". Recency
    // outranks the sort text: by text alone Bob would come after both bCarl and Ben. Between those
    // two, "bcarl" sorts before "ben", which puts 3 ahead of 6.
    const QList<ChatGroupMember> sorted = ConversationMentionSearch::sortCandidates(
        {
            searchMember(1, QStringLiteral("u-z"), QStringLiteral("Zed"), QStringLiteral("a")),
            searchMember(2, QStringLiteral("u-bo"), QStringLiteral("Bob")),
            searchMember(3, QStringLiteral("u-ca"), QStringLiteral("bCarl")),
            searchMember(4, QStringLiteral("u-al"), QStringLiteral("Bal")),
            searchMember(5, QStringLiteral("u-dy"), QStringLiteral("Dy"), QStringLiteral("  ")),
            searchMember(6, QStringLiteral("u-be"), QStringLiteral("Ben")),
        },
        QStringLiteral("B"), speakers);
    QList<qint64> order;
    for (const ChatGroupMember &member : sorted)
        order.append(member.userId);
    // Both recent speakers match "B"; the more recent comes first. Then the prefix matches by sort text, then
    // the rest by sort text ("a" for Zed, the nickname "dy" when the key is blank).
    EXPECT_EQ(order, (QList<qint64> { 4, 2, 3, 6, 1, 5 }));
}
