/*
 * Tests the detail page of one chat group at two levels. The rules tests call ChatGroupDetailRules
 * on details parsed from JSON and compare labels, buttons and hints. The view model tests open a
 * ChatGroupDetailViewModel for group 7 against the fake server, with hooks that record toasts and
 * pushed locations in place of a user interface. The server answers with the fixture's current
 * `detail`, so a test changes the group by assigning that field before the next fetch. Automatic
 * checks wait on screenClock and come due as a test advances it.
 */
#include "viewmodels/messages/chat_group_detail_view_model.h"

#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "stores/navigation/primary_tab_refresh.h"
#include "stores/navigation/primary_tab_refresh_providers.h"
#include "viewmodels/messages/chat_group_detail_rules.h"

#include "viewmodels/messages/chat_group_screen_fixture.h"

namespace {

using namespace groupscreens;
using ChatGroupDetailRules::ActionButton;

ChatGroupDetail detailOf(Json json)
{
    return ChatGroupDetail::fromJson(json);
}

// One row of the table below: what goes into actionArea and what has to come out. Busy is not a
// column, since the loop passes false for it. Labels are compared as a whole list, so their order
// and number count too.
struct ActionCase {
    const char *name;
    Json detail;
    bool invite = false;
    bool checking = false;
    bool checkDone = false;
    QStringList labels;
    bool recovery = false;
};

TEST(ChatGroupDetailRulesTest, TheFirstMatchingStateDecidesTheActionArea)
{
    // An active member whose chat cannot be opened yet: no provider group id and no right to
    // enter. The two check flags then decide what the first button says.
    Json unbound = groupDetail(7, "member", "active");
    unbound.erase("provider_group_id");
    unbound["can_enter_chat"] = false;
    Json visitor = groupDetail(7, "member", "none");
    // A copy, so changing the join policy here leaves `visitor` an open group.
    Json approval = visitor;
    approval["join_policy"] = "approval";
    Json pending = groupDetail(7, "member", "pending");
    // An active owner in a disabled group: the disabled state has to win over the membership,
    // leaving a single button with the notice.
    Json stopped = groupDetail(7, "owner", "active");
    stopped["status"] = "disabled";
    const QList<ActionCase> cases {
        { "member with access", groupDetail(7, "member", "active"), false, false, false, { "进入聊天", "退出社群" } },
        { "owner with access cannot leave", groupDetail(7, "owner", "active"), false, false, false, { "进入聊天" } },
        { "invite mode never leaves", groupDetail(7, "member", "active"), true, false, false, { "进入聊天" } },
        { "disabled group", stopped, false, false, false, { "社群已停用" } },
        { "open group", visitor, false, false, false, { "加入社群" } },
        { "approval group", approval, false, false, false, { "申请加入" } },
        { "invite join", approval, true, false, false, { "加入群聊" } },
        { "pending withdraws", pending, false, false, false, { "撤回入群申请" } },
        { "pending in invite mode", pending, true, false, false, { "申请审核中" } },
        { "checking", unbound, false, true, false, { "正在检查…", "退出社群" } },
        { "checked", unbound, false, false, true, { "重试进入聊天", "退出社群" }, true },
    };
    for (const ActionCase &row : cases) {
        // Names the table row in a failure message; without it the shared assertions would not
        // tell which case broke.
        SCOPED_TRACE(row.name);
        const auto area
            = ChatGroupDetailRules::actionArea(detailOf(row.detail), row.invite, false, row.checking, row.checkDone);
        QStringList labels;
        for (const ActionButton &button : area.buttons)
            labels.append(button.label);
        EXPECT_EQ(labels, row.labels);
        EXPECT_EQ(area.recovery, row.recovery);
    }
    // Busy disables every button; a running check disables its own.
    for (const ActionButton &button :
        ChatGroupDetailRules::actionArea(detailOf(visitor), false, true, false, false).buttons)
        EXPECT_FALSE(button.enabled);
    // The first button is the one that reads "正在检查…". The test makes no claim about the leave
    // button beside it.
    EXPECT_FALSE(
        ChatGroupDetailRules::actionArea(detailOf(unbound), false, false, true, false).buttons.first().enabled);
    // The notice about a disabled group is itself a button, so it has to be disabled to keep it
    // from being pressed.
    EXPECT_FALSE(
        ChatGroupDetailRules::actionArea(detailOf(stopped), false, false, false, false).buttons.first().enabled);
}

// "removed" and "guest" have texts of their own, while "frozen" and the join policy "invite_only"
// have none and come back unchanged. A new server value therefore shows up raw instead of as an
// empty label.
TEST(ChatGroupDetailRulesTest, LabelsFollowTheTablesAndPassUnknownValuesThrough)
{
    EXPECT_EQ(ChatGroupDetailRules::statusLabel(QStringLiteral("removed")), QStringLiteral("已移出"));
    EXPECT_EQ(ChatGroupDetailRules::statusLabel(QStringLiteral("frozen")), QStringLiteral("frozen"));
    EXPECT_EQ(ChatGroupDetailRules::roleLabel(QStringLiteral("guest")), QStringLiteral("未加入"));
    EXPECT_EQ(ChatGroupDetailRules::joinPolicyLabel(QStringLiteral("invite_only")), QStringLiteral("invite_only"));

    // The same object is reused with one sync_status after another, so the binding stays missing
    // throughout and the differences in the hints come from the status alone.
    Json unbound = groupDetail(7, "member", "active");
    unbound.erase("provider_group_id");
    unbound["sync_status"] = "unknown";
    EXPECT_EQ(ChatGroupDetailRules::chatSyncLabel(detailOf(unbound)), QStringLiteral("聊天绑定未就绪"));
    EXPECT_EQ(
        ChatGroupDetailRules::recoveryHint(detailOf(unbound)), QStringLiteral("聊天绑定未就绪，请重新检查或反馈"));
    unbound["sync_status"] = "pending";
    EXPECT_EQ(ChatGroupDetailRules::chatSyncLabel(detailOf(unbound)), QStringLiteral("同步中"));
    EXPECT_EQ(
        ChatGroupDetailRules::recoveryHint(detailOf(unbound)), QStringLiteral("聊天同步尚未完成，请稍后重新检查"));
    unbound["sync_status"] = "failed";
    EXPECT_EQ(ChatGroupDetailRules::recoveryHint(detailOf(unbound)), QStringLiteral("聊天同步失败，暂时无法进入聊天"));
    // Here the binding exists and just the right to enter is missing, so the hint speaks of an
    // unconfirmed access state and not of a binding that is not ready.
    Json bound = groupDetail(7, "member", "active");
    bound["can_enter_chat"] = false;
    EXPECT_EQ(
        ChatGroupDetailRules::recoveryHint(detailOf(bound)), QStringLiteral("聊天访问状态未确认，请重新检查或反馈"));

    // The flag is true for results of joining and false for those of leaving. The status then
    // picks the text: "canceled" reports a withdrawn application, "left" a membership that has
    // ended.
    EXPECT_EQ(ChatGroupDetailRules::membershipResultMessage(QStringLiteral("pending"), true),
        QStringLiteral("入群申请已提交"));
    EXPECT_EQ(
        ChatGroupDetailRules::membershipResultMessage(QStringLiteral("active"), true), QStringLiteral("已加入社群"));
    EXPECT_EQ(
        ChatGroupDetailRules::membershipResultMessage(QStringLiteral("canceled"), false), QStringLiteral("已撤回申请"));
    EXPECT_EQ(
        ChatGroupDetailRules::membershipResultMessage(QStringLiteral("left"), false), QStringLiteral("已退出社群"));
}

struct DetailFixture : ChatGroupScreenFixture {
    Json detail = groupDetail(7, "member", "active");
    QStringList pushed;
    // No value means the sheet was dismissed; an empty string means it was confirmed without a
    // text. The join test relies on that difference.
    std::optional<QString> sheetAnswer;
    bool sheetShown = false;
    // Declared last and so destroyed first, before the fields its hooks write to through `this`.
    std::unique_ptr<ChatGroupDetailViewModel> model;

    DetailFixture()
    {
        serveDetail(7, [this] { return detail; });
    }

    // Without an invite the page opens in its ordinary mode, with one in invite mode. The hooks
    // are set before start(), so nothing that start() sets off can run without them. The call
    // returns once the first detail is there, which lets the tests dereference detail() straight
    // away.
    void open(std::optional<ChatGroupInviteRouteContext> invite = std::nullopt)
    {
        model = std::make_unique<ChatGroupDetailViewModel>(container, 7, std::move(invite), screenClock);
        ChatGroupDetailViewModel::Hooks hooks;
        hooks.toast = [this](const QString &message, ToastKind) { toasts.append(message); };
        hooks.push = [this](QString location) { pushed.append(location); };
        hooks.routeIsCurrent = [] { return true; };
        hooks.askApplicationMessage = [this]() -> QCoro::Task<std::optional<QString>> {
            sheetShown = true;
            co_return sheetAnswer;
        };
        // Agrees at once, so a leave that sends no request was stopped by something other than the
        // confirmation.
        hooks.confirmLeave = [](bool) -> QCoro::Task<bool> { co_return true; };
        model->setHooks(std::move(hooks));
        model->start();
        testsupport::runUntil([this] { return model->state().detail() != nullptr; });
    }
    // Includes the fetch made by open(), so the count stands at 1 before any check has run.
    [[nodiscard]] int detailFetches() const
    {
        return count(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/7"));
    }
};

// The checks fall due 1200 ms and 2500 ms after opening. With the opening fetch that makes three
// requests; after the third the model stops checking and offers the recovery.
TEST(ChatGroupDetailViewModelTest, AMemberWithoutChatBindingIsCheckedAtTheTwoTimesThenOffersTheRecovery)
{
    DetailFixture f;
    f.detail.erase("provider_group_id");
    f.detail["can_enter_chat"] = false;
    f.open();
    EXPECT_TRUE(f.model->state().checking);
    EXPECT_EQ(f.detailFetches(), 1);

    // One millisecond short of the first check. Draining the events gives a request sent too early
    // the chance to show up in the count.
    f.screenClock.advance(std::chrono::milliseconds(1199));
    testsupport::drainEvents();
    EXPECT_EQ(f.detailFetches(), 1);
    f.screenClock.advance(std::chrono::milliseconds(1));
    // The server counts a request before its answer reaches the model, so the wait is for the
    // stored detail as well as for the count.
    testsupport::runUntil([&] { return f.detailFetches() == 2 && f.model->state().latestDetail.has_value(); });
    EXPECT_TRUE(f.model->state().checking);
    // 1200 + 1300 = 2500 ms, the time of the second check. The server's detail has not changed, so
    // this check finds no access either.
    f.screenClock.advance(std::chrono::milliseconds(1300));
    testsupport::runUntil([&] { return !f.model->state().checking; });
    EXPECT_EQ(f.detailFetches(), 3);
    EXPECT_TRUE(f.model->state().checkDone);
    const auto area = ChatGroupDetailRules::actionArea(*f.model->state().detail(), false, false, false, true);
    EXPECT_EQ(area.buttons.first().label, QStringLiteral("重试进入聊天"));
    EXPECT_TRUE(area.recovery);
    EXPECT_TRUE(f.toasts.isEmpty());

    // The manual check finds the binding there now and opens the chat.
    f.detail = groupDetail(7, "member", "active");
    testsupport::runTask(f.model->manualCheck());
    // The path is built from the provider id and name in the detail that the manual check has just
    // fetched.
    EXPECT_EQ(f.pushed,
        QStringList { AppRoutes::groupConversationPath(QStringLiteral("@TGS#7"), 7, QStringLiteral("周末约饭")) });
    EXPECT_FALSE(f.model->state().busy);
}

TEST(ChatGroupDetailViewModelTest, AFirstCheckThatGrantsAccessEndsTheChecks)
{
    DetailFixture f;
    f.detail["can_enter_chat"] = false;
    f.open();
    // Assigned after open(), so the opening fetch still sees a member without access and the first
    // check is the one to find it.
    f.detail = groupDetail(7, "member", "active");
    f.screenClock.advance(std::chrono::milliseconds(1200));
    testsupport::runUntil([&] { return !f.model->state().checking; });
    // This brings the time to 3200 ms, well past the second check at 2500 ms. The count stays at
    // 2: the opening fetch and the first check.
    f.screenClock.advance(std::chrono::milliseconds(2000));
    testsupport::drainEvents();
    EXPECT_EQ(f.detailFetches(), 2);
    EXPECT_EQ(
        ChatGroupDetailRules::actionArea(*f.model->state().detail(), false, false, false, true).buttons.first().label,
        QStringLiteral("进入聊天"));

    // Entering confirms with a fresh detail; access gone meanwhile leaves the page on the retry button.
    f.detail["can_enter_chat"] = false;
    testsupport::runTask(f.model->openChat());
    EXPECT_TRUE(f.pushed.isEmpty());
    EXPECT_EQ(
        ChatGroupDetailRules::actionArea(*f.model->state().detail(), false, false, false, true).buttons.first().label,
        QStringLiteral("重试进入聊天"));
}

TEST(ChatGroupDetailViewModelTest, AFailedCheckExplainsItselfWithoutAToast)
{
    DetailFixture f;
    f.detail["can_enter_chat"] = false;
    f.open();
    // Replaces the detail handler once the page is open, so the opening fetch succeeds and the
    // checks are what fails.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/7"),
        FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } }));
    // One step that covers both check times, so no further check is due when the state is read.
    f.screenClock.advance(std::chrono::milliseconds(2500));
    testsupport::runUntil([&] { return f.model->state().checkDone && !f.model->state().checking; });
    // The failure is kept in the state for the page to show, and the toast list stays empty
    // because the user did not ask for this check.
    EXPECT_EQ(f.model->state().checkError, QStringLiteral("暂时无法确认聊天状态，请稍后重试"));
    EXPECT_TRUE(f.toasts.isEmpty());
}

TEST(ChatGroupDetailViewModelTest, JoiningApplyingAndWithdrawingSayWhatTheServerAnswered)
{
    DetailFixture f;
    f.detail = groupDetail(7, "member", "none");
    f.detail["join_policy"] = "approval";
    f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/chat-groups/7/membership"),
        FakeResponse::envelope(Json { { "membership_status", "pending" } }));
    f.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/chat-groups/7/membership"),
        FakeResponse::envelope(Json { { "membership_status", "canceled" } }));
    f.open();
    // Read before joining, so the refresh of the groups tab can be seen as a rise from this value.
    // The test does not fix how large the rise is.
    const qint64 tabBefore = f.container.read(primaryTabRefreshProvider)->generation(PrimaryTabRefresh::groups);

    // A dismissed sheet sends nothing.
    f.sheetAnswer = std::nullopt;
    testsupport::runTask(f.model->join());
    EXPECT_TRUE(f.sheetShown);
    EXPECT_EQ(f.count(QStringLiteral("PUT"), QStringLiteral("/api/v1/chat-groups/7/membership")), 0);

    // An empty text still applies, without a message.
    f.sheetAnswer = QString();
    testsupport::runTask(f.model->join());
    const QList<RecordedRequest> puts
        = f.sent(QStringLiteral("PUT"), QStringLiteral("/api/v1/chat-groups/7/membership"));
    // One request after two calls of join(): the dismissed sheet added none.
    ASSERT_EQ(puts.size(), 1);
    ASSERT_TRUE(puts.first().json);
    EXPECT_FALSE(puts.first().json->contains("application_message"));
    EXPECT_EQ(f.toasts.last(), QStringLiteral("入群申请已提交"));
    EXPECT_GT(f.container.read(primaryTabRefreshProvider)->generation(PrimaryTabRefresh::groups), tabBefore);

    f.detail = groupDetail(7, "member", "pending");
    // The model has to hold the pending status before leave() is called, so that the call
    // withdraws an application instead of starting from the status "none".
    testsupport::runUntil([&] { return f.model->state().detail()->membershipStatus == u"pending"; });
    testsupport::runTask(f.model->leave());
    EXPECT_EQ(f.toasts.last(), QStringLiteral("已撤回申请"));
    EXPECT_FALSE(f.model->state().busy);
}

TEST(ChatGroupDetailViewModelTest, AfterJoiningWithoutAChatYetNoAutomaticCheckRuns)
{
    DetailFixture f;
    f.detail = groupDetail(7, "member", "none");
    f.server.on(
        QStringLiteral("PUT"), QStringLiteral("/api/v1/chat-groups/7/membership"), [&](const RecordedRequest &) {
            // Changed inside the PUT handler, so a detail fetched after the join shows an active
            // member whose chat binding is still missing.
            f.detail = groupDetail(7, "member", "active");
            f.detail.erase("provider_group_id");
            f.detail["can_enter_chat"] = false;
            return FakeResponse::envelope(Json { { "membership_status", "active" } });
        });
    f.open();
    testsupport::runTask(f.model->join());
    testsupport::runUntil([&] { return f.model->state().detail()->membershipStatus == u"active"; });
    EXPECT_EQ(f.toasts.last(), QStringLiteral("已加入社群"));
    // After a join the model goes straight to the finished state, which offers the recovery
    // without waiting for the two timed checks.
    EXPECT_TRUE(f.model->state().checkDone);
    EXPECT_FALSE(f.model->state().checking);
    const int fetches = f.detailFetches();
    // Longer than the 2500 ms within which both automatic checks would have come due, so an
    // unchanged count shows that none was scheduled.
    f.screenClock.advance(std::chrono::milliseconds(3000));
    testsupport::drainEvents();
    EXPECT_EQ(f.detailFetches(), fetches);
    EXPECT_TRUE(ChatGroupDetailRules::actionArea(*f.model->state().detail(), false, false, false, true).recovery);
}

// The owner is refused before a request is made: one toast explains why and no DELETE reaches the
// server.
TEST(ChatGroupDetailViewModelTest, TheOwnerIsToldInsteadOfLeaving)
{
    DetailFixture f;
    f.detail = groupDetail(7, "owner", "active");
    f.open();
    testsupport::runTask(f.model->leave());
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("群主不能退出自己创建的社群") });
    EXPECT_EQ(f.count(QStringLiteral("DELETE"), QStringLiteral("/api/v1/chat-groups/7/membership")), 0);
}

TEST(ChatGroupDetailViewModelTest, JoiningByInviteRedeemsTheCodeAndOpensTheChatOnceItIsReady)
{
    DetailFixture f;
    f.detail = groupDetail(7, "member", "none");
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/chat_group_invite_codes/redemptions"),
        [&](const RecordedRequest &) {
            // Redeeming also makes the detail one with access, so the fetch that follows the join
            // can lead straight into the chat.
            f.detail = groupDetail(7, "member", "active");
            return FakeResponse::envelope(Json { { "membership_status", "active" }, { "chat_group_id", 7 } });
        });
    // The route supplies both the code and the idempotency key. The key has to reach the request
    // unchanged, so that repeating the redemption from this route carries the same key.
    f.open(ChatGroupInviteRouteContext { QStringLiteral("INV-7"), QStringLiteral("redeem-key-1") });
    // The status is "none" as for any visitor, but invite mode turns the label into "加入群聊".
    EXPECT_EQ(
        ChatGroupDetailRules::actionArea(*f.model->state().detail(), true, false, false, false).buttons.first().label,
        QStringLiteral("加入群聊"));
    testsupport::runTask(f.model->join());
    const auto redeemed = f.sent(QStringLiteral("POST"), QStringLiteral("/api/v1/chat_group_invite_codes/redemptions"));
    ASSERT_EQ(redeemed.size(), 1);
    EXPECT_EQ(redeemed.first().header("Idempotency-Key"), QByteArrayLiteral("redeem-key-1"));
    EXPECT_EQ(redeemed.first().json->value("invite_code", ""), "INV-7");
    EXPECT_EQ(f.toasts.first(), QStringLiteral("已加入社群"));
    EXPECT_EQ(f.pushed,
        QStringList { AppRoutes::groupConversationPath(QStringLiteral("@TGS#7"), 7, QStringLiteral("周末约饭")) });
    EXPECT_FALSE(f.model->state().busy);
}

} // namespace
