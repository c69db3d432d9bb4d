/*
 * Checks the search sheet for inviting a manager: when it searches, which requests a text leads
 * to, and how the answers become one list. A typed text waits out a pause and then queries the
 * friend list, and a text in an exact form also queries the candidate lookup. Both answers pass
 * through a merge by user id, and further pages are appended until a cursor repeats. The sheet is
 * told by a callback whether it is still open, and answers that arrive after it closed are
 * dropped.
 */
#include "viewmodels/mine/manager_invite_view_model.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/im/friend_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/cursor_page.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kFriends = QStringLiteral("/api/v1/friends");
const QString kCandidates = QStringLiteral("/api/v1/friend_candidates");

// The CoBo ID is built from the id, so "friend2" names user 2 and is itself a text of an exact
// form, which sets off the lookup as well.
Json friendJson(qint64 id, const char *nickname)
{
    return Json { { "friend_user_id", id }, { "nickname", nickname }, { "cobo_id", "friend" + std::to_string(id) } };
}

class ManagerInviteViewModelTest : public ::testing::Test {
protected:
    // The callback reads the fixture's flag each time it is called, so a test can close the sheet
    // while a request is out. The holder must not outlive the fixture.
    std::unique_ptr<ManagerInviteViewModel> sheet()
    {
        return std::make_unique<ManagerInviteViewModel>(container.read(friendRepositoryProvider), [this] { return open; });
    }

    // Waits out both the typing pause and the answers, so the results are settled on return.
    static void searchedFor(ManagerInviteViewModel &holder, const QString &text)
    {
        holder.changed(text);
        runUntil([&] { return holder.state().searched && !holder.state().searching; });
    }

    NetworkClientFixture f;
    // The session comes from overridden initial tokens, so the container starts out signed in as
    // user 7. It is declared after the server fixture, whose client it uses, and is destroyed
    // before it.
    ProviderContainer container { { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                                        QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"),
                                        QStringLiteral("7") }),
        networkClientProvider.overrideWithValue(f.client()) } };
    bool open = true;
};

// Typing searches only after the pause; a keyword searches the friend list alone, a text of an exact form also
// runs the lookup, whose hits count only as unblocked friends, and a friend found by both shows once, where
// the lookup put it, with the friend list's record.
TEST_F(ManagerInviteViewModelTest, SearchesAfterThePauseAndMergesTheExactHitsThatAreFriends)
{
    f.server.on(QStringLiteral("GET"), kFriends,
        FakeResponse::envelope(cursorPage(Json::array({ friendJson(1, "阿一"), friendJson(2, "好友列表里的阿二") }))));
    // Of these three, user 3 is not a friend and user 4 is blocked, so only user 2 may pass the
    // filter.
    f.server.on(QStringLiteral("GET"), kCandidates,
        FakeResponse::envelope(cursorPage(Json::array({
            Json { { "id", 2 }, { "nickname", "查到的阿二" }, { "is_friend", true } },
            Json { { "id", 3 }, { "nickname", "陌生人" }, { "is_friend", false } },
            Json { { "id", 4 }, { "nickname", "已屏蔽" }, { "is_friend", true }, { "is_blocked", true } },
        }))));
    auto holder = sheet();
    holder->changed(QStringLiteral("阿"));
    EXPECT_TRUE(f.server.requests().isEmpty()) << "nothing before the pause";
    runUntil([&] { return holder->state().searched && !holder->state().searching; });
    EXPECT_EQ(f.server.requestCount(QStringLiteral("GET"), kCandidates), 0);
    EXPECT_EQ(holder->state().results.size(), 2);

    // The lookup leaves [2] and the friend list gives [1, 2]. Merged in that order, [2, 1, 2]
    // becomes 2 and then 1, with user 2 carrying the friend list's nickname.
    searchedFor(*holder, QStringLiteral("friend2"));
    EXPECT_EQ(f.server.requestCount(QStringLiteral("GET"), kCandidates), 1);
    const QList<FriendCandidate> results = holder->state().results;
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results.at(0).id, 2);
    EXPECT_EQ(results.at(0).nickname, QStringLiteral("好友列表里的阿二"));
    EXPECT_EQ(results.at(1).id, 1);
}

TEST_F(ManagerInviteViewModelTest, TellsTheExactForms)
{
    // A name must start with a letter and be neither too short nor too long. The 24 hexadecimal
    // digits and the mobile number with or without +86 also pass. The last row guards the end of
    // the match: in common regular expression syntax "$" also matches before a final newline,
    // which would let "xiaoyu\n" through.
    const struct {
        const char *text;
        bool exact;
    } cases[] = { { "xiaoyu", true }, { "ab1", false }, { "1abcde", false }, { "a_________long_name_x", false },
        { "0123456789abcdef01234567", true }, { "13800000001", true }, { "+8613800000001", true },
        { "12800000001", false }, { "xiaoyu\n", false } };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ManagerInviteViewModel::isExactForm(QString::fromUtf8(row.text)), row.exact);
    }
}

// One failing request leaves the other's hits with the partial retry; a page whose next cursor was seen
// before ends the list; a sheet closed meanwhile takes no answer.
TEST_F(ManagerInviteViewModelTest, KeepsPartialHitsEndsOnASeenCursorAndDropsAnswersOfAClosedSheet)
{
    f.server.on(QStringLiteral("GET"), kCandidates, FakeResponse::json(503, Json::object()));
    // Both pages name "c1" as the next cursor, so the second one points back to itself.
    f.server.on(QStringLiteral("GET"), kFriends, [](const RecordedRequest &request) {
        const bool more = std::any_of(request.query.cbegin(), request.query.cend(),
            [](const auto &pair) { return pair.first == QStringLiteral("cursor"); });
        return FakeResponse::envelope(more ? cursorPage(Json::array({ friendJson(9, "第二页") }), "c1")
                                           : cursorPage(Json::array({ friendJson(1, "阿一") }), "c1"));
    });
    auto holder = sheet();
    searchedFor(*holder, QStringLiteral("friend1"));
    // The lookup's 503 sets the failure flag, yet the friend list's hit and its cursor are kept,
    // so paging can go on.
    EXPECT_TRUE(holder->state().searchFailed);
    EXPECT_EQ(holder->state().results.size(), 1);
    EXPECT_EQ(holder->state().nextCursor, QStringLiteral("c1"));

    runTask(holder->more());
    EXPECT_EQ(holder->state().results.size(), 2);
    // Without this stop the sheet would keep fetching the same page, since the server goes on
    // offering a next cursor.
    EXPECT_FALSE(holder->state().nextCursor) << "the same cursor again ends the paging";

    f.server.on(QStringLiteral("GET"), kFriends,
        FakeResponse::envelope(cursorPage(Json::array({ friendJson(5, "晚到") }))).withDelay(200));
    holder->changed(QStringLiteral("晚"));
    // Starts the search directly instead of waiting for the pause. The sheet is closed while the
    // delayed answer is still on its way.
    auto searching = holder->search();
    open = false;
    runTask(std::move(searching));
    // Neither the late friend nor the two hits of the earlier search are left.
    EXPECT_TRUE(holder->state().results.isEmpty());
}

TEST(ManagerInviteMergeTest, KeepsTheFirstPlaceAndTheLastRecord)
{
    const auto candidate = [](qint64 id, const char *name) {
        FriendCandidate made;
        made.id = id;
        made.nickname = QString::fromUtf8(name);
        return made;
    };
    // The second record of user 1 replaces the first but takes its place, so "a2" comes out ahead
    // of user 2.
    const QList<FriendCandidate> merged
        = ManagerInviteViewModel::merge({ candidate(1, "a"), candidate(2, "b"), candidate(1, "a2"), candidate(3, "c") });
    ASSERT_EQ(merged.size(), 3);
    EXPECT_EQ(merged.at(0).nickname, QStringLiteral("a2"));
    EXPECT_EQ(merged.at(1).id, 2);
    EXPECT_EQ(merged.at(2).id, 3);
}

} // namespace
