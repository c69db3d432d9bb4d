/*
 * Checks how GroupReadMembersController pages through the members who have or have not read a
 * message. The fixture queues each page request with an open answer, and a test answers the oldest
 * one and runs the loop until it is idle. Loads never overlap: a request made during a load is
 * queued or ignored, depending on what was asked. A fake clock drives the time limit, and the
 * shared read state supplies the receipt with its counts.
 */
#include "viewmodels/messages/group_read_members_controller.h"

#include "async/completer.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "viewmodels/messages/group_read_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>

namespace {

using namespace std::chrono_literals;

const QString kMembersGroup = QStringLiteral("@TGS#1");

struct PageCall {
    bool read = true;
    QString cursor;
    Completer<ImGroupReadMemberPage> answer;
};

// The name falls back to the id, so members whose name doesn't matter show up as "a:a" in ids().
ImGroupReadMember readMember(const QString &id, const QString &name = {})
{
    return ImGroupReadMember { id, name.isEmpty() ? id : name, QString() };
}

ImGroupReadMemberPage memberPage(QList<ImGroupReadMember> members, QString next, bool finished)
{
    return ImGroupReadMemberPage { std::move(members), std::move(next), finished };
}

struct MembersFixture {
    testsupport::FakeClock clock;
    GroupReadState readState { kMembersGroup };
    std::deque<PageCall> calls;
    int countRefreshes = 0;
    bool active = true;
    std::unique_ptr<GroupReadMembersController> controller;

    MembersFixture()
    {
        // The receipt is in place before the controller is built, so the controller has counts to
        // show from the start.
        readState.apply(ImGroupReadReceipt { kMembersGroup, QStringLiteral("m1"), 2, 3 });
        GroupReadMembersController::Sources sources;
        sources.loadPage = [this](bool read, QString cursor) {
            PageCall call;
            call.read = read;
            call.cursor = cursor;
            // The queue holds a copy while the future comes from the local object. This works only
            // because copies of a completer share one result.
            calls.push_back(call);
            return call.answer.future();
        };
        sources.refreshCounts = [this]() -> QCoro::Task<void> {
            ++countRefreshes;
            co_return;
        };
        sources.isActive = [this] { return active; };
        controller = std::make_unique<GroupReadMembersController>(
            QStringLiteral("m1"), &readState, std::move(sources), clock);
    }

    const GroupReadMembersViewState &state() const { return controller->state(); }

    // Answers the oldest open call and lets the load go on until it waits again or has ended.
    void answer(ImGroupReadMemberPage page)
    {
        // Taken off the queue before it is completed, because completing it can make the
        // controller queue its next request.
        PageCall call = calls.front();
        calls.pop_front();
        call.answer.complete(page);
        testsupport::runUntilIdle();
    }
    // Joins id and name so that one comparison covers order, merging and renamed members.
    QStringList ids() const
    {
        QStringList list;
        for (const ImGroupReadMember &member : state().members)
            list.append(member.userId + QLatin1Char(':') + member.displayName);
        return list;
    }
};

// A member seen again keeps its place and takes the new name: "a" stays first and becomes "a:新". A
// refresh starts from the first page and replaces the list.
TEST(GroupReadMembersControllerTest, PagesMergeByUserIdAndResetsKeepTheirLength)
{
    MembersFixture f;
    f.controller->start();
    EXPECT_TRUE(f.state().loading);
    ASSERT_EQ(f.calls.size(), 1);
    EXPECT_TRUE(f.calls.front().read);
    EXPECT_EQ(f.calls.front().cursor, QString());
    f.answer(memberPage({ readMember(QStringLiteral("a")), readMember(QStringLiteral("b")) }, QStringLiteral("10"), false));
    EXPECT_FALSE(f.state().loading);
    f.controller->loadMore();
    ASSERT_EQ(f.calls.size(), 1);
    EXPECT_EQ(f.calls.front().cursor, QStringLiteral("10"));
    f.answer(memberPage({ readMember(QStringLiteral("a"), QStringLiteral("新")), readMember(QStringLiteral("c")) },
        QStringLiteral("20"), false));
    EXPECT_EQ(f.ids(), (QStringList { QStringLiteral("a:新"), QStringLiteral("b:b"), QStringLiteral("c:c") }));
    f.controller->loadMore();
    f.answer(memberPage({ readMember(QStringLiteral("d")) }, QStringLiteral("30"), false));

    // A reset reloads the three pages shown, fewer when the service finishes earlier.
    f.controller->refresh();
    EXPECT_EQ(f.countRefreshes, 1);
    // The refresh goes on to the next page by itself, without loadMore(), as three pages were
    // shown before.
    f.answer(memberPage({ readMember(QStringLiteral("x")) }, QStringLiteral("10"), false));
    ASSERT_EQ(f.calls.size(), 1);
    EXPECT_EQ(f.calls.front().cursor, QStringLiteral("10"));
    EXPECT_EQ(f.ids().size(), 4); // the list changes only when the load ends
    // The service finishes on the second page, so the third is not asked for and the four old
    // members give way to two.
    f.answer(memberPage({ readMember(QStringLiteral("y")) }, QString(), true));
    EXPECT_TRUE(f.calls.empty());
    EXPECT_EQ(f.ids(), (QStringList { QStringLiteral("x:x"), QStringLiteral("y:y") }));
    EXPECT_TRUE(f.state().finished);
    f.controller->loadMore();
    EXPECT_TRUE(f.calls.empty());
}

// A next cursor is refused if it equals the one just used, is blank or empty while more pages are
// promised, or was used earlier. The rows of the refused page are not added.
TEST(GroupReadMembersControllerTest, ACursorThatDoesNotAdvanceFailsTheLoad)
{
    const QList<std::pair<QString, QString>> rows { { QStringLiteral("10"), QStringLiteral("10") },
        { QStringLiteral("10"), QStringLiteral(" ") }, { QStringLiteral("10"), QString() } };
    for (const auto &[firstNext, secondNext] : rows) {
        SCOPED_TRACE(secondNext.toStdString());
        MembersFixture f;
        f.controller->start();
        f.answer(memberPage({ readMember(QStringLiteral("a")) }, firstNext, false));
        f.controller->loadMore();
        f.answer(memberPage({ readMember(QStringLiteral("b")) }, secondNext, false));
        EXPECT_TRUE(f.state().failed);
        EXPECT_EQ(f.ids(), QStringList { QStringLiteral("a:a") });
    }
    // The cursors run 10, 20, 10. Comparing with the last one alone would miss this loop.
    MembersFixture seen;
    seen.controller->start();
    seen.answer(memberPage({}, QStringLiteral("10"), false));
    seen.controller->loadMore();
    seen.answer(memberPage({}, QStringLiteral("20"), false));
    seen.controller->loadMore();
    seen.answer(memberPage({}, QStringLiteral("10"), false)); // back to a cursor already used
    EXPECT_TRUE(seen.state().failed);
}

// A call that runs past the time limit cannot be taken back, so it stays counted as pending and
// blocks new loads until it ends.
TEST(GroupReadMembersControllerTest, ALateChatCallWaitsAndItsAnswerIsDropped)
{
    MembersFixture f;
    f.controller->start();
    // At 15 seconds the load is given up, but its request still waits in the queue.
    f.clock.advance(15s);
    EXPECT_TRUE(f.state().failed);
    EXPECT_FALSE(f.state().loading);
    EXPECT_EQ(f.state().pendingChatCalls, 1);
    f.controller->retry();
    f.controller->refresh();
    f.controller->showList(false);
    // Still the one late request: retry, refresh and the change of list sent nothing.
    EXPECT_EQ(f.calls.size(), 1);
    EXPECT_TRUE(f.state().showRead == false); // the tab changed, but no load started
    f.clock.advance(5s);
    // The late answer only frees the slot; its member is not shown and the failure stays until
    // retry().
    f.answer(memberPage({ readMember(QStringLiteral("late")) }, QString(), true));
    EXPECT_EQ(f.state().pendingChatCalls, 0);
    EXPECT_TRUE(f.state().members.isEmpty());
    EXPECT_TRUE(f.state().failed);
    f.controller->retry();
    ASSERT_EQ(f.calls.size(), 1);
    // The retry loads the list chosen in the meantime, not the one that had failed.
    EXPECT_FALSE(f.calls.front().read);
}

// The list is switched three times during one load, and only the last choice, the unread list, is
// loaded afterwards.
TEST(GroupReadMembersControllerTest, SwitchingListsDuringALoadQueuesOneResetOfTheNewList)
{
    MembersFixture f;
    f.controller->start();
    f.answer(memberPage({ readMember(QStringLiteral("a")) }, QStringLiteral("10"), false));
    f.controller->loadMore();
    f.controller->showList(false);
    f.controller->showList(true);
    f.controller->showList(false);
    EXPECT_TRUE(f.state().loading);
    ASSERT_EQ(f.calls.size(), 1);
    // This page belongs to the list that was left, so it is dropped and the queued reset starts
    // from an empty cursor.
    f.answer(memberPage({ readMember(QStringLiteral("dropped")) }, QStringLiteral("20"), false));
    ASSERT_EQ(f.calls.size(), 1);
    EXPECT_FALSE(f.calls.front().read);
    EXPECT_EQ(f.calls.front().cursor, QString());
    f.answer(memberPage({ readMember(QStringLiteral("u")) }, QString(), true));
    EXPECT_EQ(f.ids(), QStringList { QStringLiteral("u:u") });
    EXPECT_FALSE(f.state().loading);

    f.controller->showList(true);
    ASSERT_EQ(f.calls.size(), 1);
    EXPECT_EQ(f.calls.front().cursor, QString()); // the read list starts again from its first page
}

// A new receipt changes the counts at once but only marks the loaded list as outdated; a finished
// refresh clears the mark.
TEST(GroupReadMembersControllerTest, FollowsTheReceiptAndTheConversation)
{
    MembersFixture f;
    EXPECT_EQ(f.state().receipt->readCount, 2);
    f.controller->start();
    f.answer(memberPage({}, QString(), true));
    f.readState.apply(ImGroupReadReceipt { kMembersGroup, QStringLiteral("m1"), 3, 2 });
    EXPECT_TRUE(f.state().listOutdated);
    EXPECT_EQ(f.state().receipt->readCount, 3);
    f.controller->refresh();
    f.answer(memberPage({}, QString(), true));
    EXPECT_FALSE(f.state().listOutdated);

    // Once the conversation is no longer active, a refresh records that in the state and sends no
    // request.
    f.active = false;
    f.controller->refresh();
    EXPECT_FALSE(f.state().active);
    EXPECT_TRUE(f.calls.empty());
}

} // namespace
