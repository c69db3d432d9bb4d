/*
 * Covers naming a friend as a delegate for a booking and, on the other side, answering such an
 * invitation. CompanionDelegatePickerState filters the overridden friends list, holds a selection
 * and, in confirm(), asks the caller first and then searches the server before handing the friend
 * back. CompanionDelegatesState loads the grants and posts a decision on one of them. The fixture
 * records searches and writes apart, so a test can tell a step that was skipped from one that
 * failed.
 */
#include "viewmodels/companion/companion_delegate_picker_state.h"
#include "viewmodels/companion/companion_delegates_state.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/friends/visible_friends_provider.h"
#include "stores/messages/user_display_names.h"
#include "support/run_task.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

FriendSummary delegateFriend(qint64 id, const char *nickname, const char *cobo)
{
    FriendSummary summary;
    summary.userId = id;
    summary.nickname = QString::fromUtf8(nickname);
    summary.coboId = QString::fromUtf8(cobo);
    return summary;
}

// The defaults describe a candidate that passes the check; the rows that must fail change the
// blocked flag or the public number.
Json candidateOf(qint64 id, const char *cobo, bool isFriend = true, bool blocked = false)
{
    return Json { { "id", id }, { "cobo_id", cobo }, { "is_friend", isFriend }, { "is_blocked", blocked } };
}

class CompanionDelegateStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Answers with whatever candidates holds at that moment and does not look at the keyword;
        // the keyword is checked afterwards from the recorded search.
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/friend_candidates"), [this](const RecordedRequest &sent) {
            searches.append(sent);
            return candidates;
        });
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/delegate-grants"),
            [this](const RecordedRequest &) { return grants; });
        net.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/companion/"), [this](const RecordedRequest &sent) {
            writes.append(sent);
            return write;
        });
    }
    void TearDown() override { net.endRequests(); }

    // Names user 6 as the provider, which is what removes the friend with that id from the picker.
    [[nodiscard]] CompanionBooking booking() const
    {
        return CompanionBooking::fromJson(Json { { "id", "b1" }, { "provider_user_id", 6 } });
    }

    FakeResponse candidates = FakeResponse::envelope(Json { { "items", Json::array({ candidateOf(2, "abby01") }) } });
    // The id contains a slash, so the path of a decision has to carry it as g%2F1.
    FakeResponse grants = FakeResponse::envelope(Json { { "items",
        Json::array({ Json { { "id", "g/1" }, { "version", 2 }, { "status", "pending" }, { "buyer_name", "林小雨" },
            { "expires_at", "2025-05-01T16:00:00Z" } } }) } });
    FakeResponse write = FakeResponse::envelope(Json::object());
    QList<RecordedRequest> searches;
    QList<RecordedRequest> writes;
    testsupport::NetworkClientFixture net;
    // One entry for each reason to be left out: id 1 is the user, 6 the booking's provider, 0 has
    // no usable id and 9 has no public number. That leaves 2 and 3. The container's initializer
    // reads this member, so it has to be declared before it.
    CursorPage<FriendSummary> friends { .items
        = { delegateFriend(1, "我自己", "me01"), delegateFriend(6, "苏苏", "susu"), delegateFriend(0, "无编号", "zero"),
            delegateFriend(9, "没有公开号", ""), delegateFriend(2, "Abby", "abby01"),
            delegateFriend(3, "小明", "ABcd") } };
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }),
            networkClientProvider.overrideWithValue(net.client()),
            visibleFriendsProvider.overrideWithValue(AsyncValue<CursorPage<FriendSummary>>::data(friends)),
            // The viewer calls 小明 by a remark of their own.
            userDisplayNamesProvider.overrideWithValue(UserDisplayNames({ { QStringLiteral("3"), QStringLiteral("表哥Ben") } }, {}, {})) }
    };
};

QList<qint64> idsOf(const QList<FriendSummary> &shown)
{
    QList<qint64> ids;
    for (const FriendSummary &summary : shown)
        ids.append(summary.userId);
    return ids;
}

// Only eligible friends show (not the user, not the booking's staff member, no id 0, no public number), and the
// search matches the shown name (the viewer's remark), the nickname or the public number in any case.
TEST_F(CompanionDelegateStateTest, ThePickerShowsEligibleFriendsMatchingTheQuery)
{
    CompanionDelegatePickerState picker(container, booking());
    // "AB" finds 2 by its nickname Abby and 3 by the public number ABcd, and "ben" finds 3 by the
    // remark 表哥Ben. "小明" still finds 3 although the remark is what is shown. "susu" is the public
    // number of the provider, who was removed beforehand, so it finds nobody. A query of blanks
    // counts as none.
    const struct {
        const char *query;
        QList<qint64> shown;
        const char *empty;
    } cases[] = {
        { "", { 2, 3 }, "暂无可选择的好友，请先在消息中添加并确认好友关系" },
        { "AB", { 2, 3 }, nullptr },
        { "   ", { 2, 3 }, nullptr },
        { "小明", { 3 }, nullptr },
        { "表哥", { 3 }, nullptr },
        { "ben", { 3 }, nullptr },
        { "zz", {}, "未找到匹配的好友" },
        { "susu", {}, "未找到匹配的好友" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.query);
        picker.setQuery(QString::fromUtf8(row.query));
        EXPECT_EQ(idsOf(picker.state().shown), row.shown);
        // The text depends on the query and not on the rows: with an empty query it is the hint
        // about having no friends, although two are shown. Rows with a null text leave it
        // unchecked.
        if (row.empty)
            EXPECT_EQ(picker.state().emptyText(), QString::fromUtf8(row.empty));
    }
    EXPECT_FALSE(picker.state().nextEnabled);
    // Selecting somebody who is not eligible has to leave the next step disabled, so the id is
    // checked against the list and not simply stored.
    picker.select(6);
    EXPECT_FALSE(picker.state().nextEnabled);
    picker.select(2);
    EXPECT_TRUE(picker.state().nextEnabled);
}

// The friend is handed back only after the confirmation and a fresh search that still finds the friendship.
TEST_F(CompanionDelegateStateTest, ConfirmingChecksTheFriendshipAgain)
{
    // The search must return the same person with the same public number and no block: id 2 with
    // abby02 counts as changed. A failed search gets a different text, since it says nothing about
    // the friendship.
    const struct {
        const char *what;
        bool confirmed;
        FakeResponse answer;
        bool handedBack;
        std::optional<QString> error;
    } cases[] = {
        { "still a friend", true, FakeResponse::envelope(Json { { "items", Json::array({ candidateOf(2, "abby01") }) } }), true,
            std::nullopt },
        { "declined", false, FakeResponse::envelope(Json { { "items", Json::array() } }), false, std::nullopt },
        { "blocked", true, FakeResponse::envelope(Json { { "items", Json::array({ candidateOf(2, "abby01", true, true) }) } }),
            false, CompanionDelegatePickerView::kChanged },
        { "another public number", true,
            FakeResponse::envelope(Json { { "items", Json::array({ candidateOf(2, "abby02") }) } }), false,
            CompanionDelegatePickerView::kChanged },
        { "search failed", true, FakeResponse::json(500, Json { { "code", 50000 }, { "message", "x" } }), false,
            CompanionDelegatePickerView::kUnverified },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        searches.clear();
        candidates = row.answer;
        // Built anew for each row, so no selection or error carries over from the one before.
        CompanionDelegatePickerState picker(container, booking());
        picker.select(2);
        int asked = 0;
        const bool confirmed = row.confirmed;
        // The answer comes from the event loop, as a dialog's does, so a second confirm meets the first one running.
        auto confirming = picker.confirm([&asked, confirmed](FriendSummary) -> QCoro::Task<bool> {
            ++asked;
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            co_return confirmed;
        });
        // One confirm sequence at a time.
        EXPECT_FALSE(testsupport::runTask(picker.confirm([](FriendSummary) -> QCoro::Task<bool> { co_return true; })));
        const std::optional<FriendSummary> chosen = testsupport::runTask(std::move(confirming));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(chosen.has_value(), row.handedBack);
        EXPECT_EQ(picker.state().error, row.error);
        // Cleared on each way out, including the refused and the failed one; left set, it would
        // keep the picker looking busy.
        EXPECT_FALSE(picker.state().verifying);
        // Declining ends the sequence before the server is asked, so that row expects no search at
        // all.
        EXPECT_EQ(searches.size(), row.confirmed ? 1 : 0);
        // The search goes by the friend's public number, not by the nickname or the id.
        if (!searches.isEmpty())
            EXPECT_EQ(searches.at(0).queryValue(QStringLiteral("keyword")), QStringLiteral("abby01"));
    }
}

// The invited person's list, and a decision under the key of its grant with the grant's version; the list is read
// again whatever the outcome, and a failure stays for the banner.
TEST_F(CompanionDelegateStateTest, ADecisionSendsTheGrantVersionAndReloadsTheList)
{
    CompanionDelegatesState state(container);
    // Waits for a value as well as for the end of loading, because the grant is taken from that
    // value next.
    testsupport::runUntil([&] { return state.state().grants.hasValue() && !state.state().grants.isLoading(); });
    ASSERT_EQ(state.state().grants.value().items.size(), 1);
    const CompanionDelegateGrant grant = state.state().grants.value().items.at(0);
    EXPECT_EQ(grant.buyerName, QStringLiteral("林小雨"));

    const auto reads = [&] { return net.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/delegate-grants")); };
    // The accepted decision runs first, so the refused one leaves its failure in place for the
    // dismissal after the loop.
    for (const bool fails : { false, true }) {
        SCOPED_TRACE(fails ? "refused" : "accepted");
        writes.clear();
        write = fails ? FakeResponse::json(200, Json { { "code", 40998 }, { "message", "该授权已处理或已失效" }, { "data", nullptr } })
                      : FakeResponse::envelope(Json::object());
        // Read again in each round, since the decision of the round before has already added a
        // reload.
        const int before = reads();
        testsupport::runTask(state.decide(grant, QStringLiteral("accept")));
        ASSERT_EQ(writes.size(), 1);
        EXPECT_EQ(writes.at(0).path, QStringLiteral("/api/v1/companion/delegate-grants/g%2F1/decisions"));
        EXPECT_EQ(*writes.at(0).json, (Json { { "expected_version", 2 }, { "decision", "accept" } }));
        // Waited for in both rounds: after a refusal the grant on screen may be out of date, so
        // the list is read then too.
        testsupport::runUntil([&] { return reads() > before; });
        EXPECT_EQ(state.state().commandError != nullptr, fails);
    }
    state.dismissError();
    EXPECT_FALSE(state.state().commandError);
}

} // namespace
