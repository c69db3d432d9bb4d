/*
 * Exercises the administration part of the settings screen: editing the set of admins, and
 * following a management change that the server hasn't finished. Each test replaces some of the
 * fixture's routes, opens the page and checks the order and number of requests along with the
 * governance state. The unfinished changes are modelled by a local variable that one route alters
 * and the pending route reads, so resuming a change alters what later reads answer.
 */
#include "viewmodels/messages/chat_group_settings_fixture.h"

#include "viewmodels/messages/chat_group_settings_admin_holder.h"
#include "viewmodels/messages/chat_group_settings_switches_holder.h"

namespace {

using namespace groupsettings;

class ChatGroupSettingsAdminHolderTest : public ChatGroupSettingsFixture {
};

TEST_F(ChatGroupSettingsAdminHolderTest, AdminChangesSendEveryPromotionBeforeTheDemotionAndNothingWhenUnchanged)
{
    serveMembers(Json::array({ member(10002, "owner", "陈一舟") }),
        Json::array({ member(10001, "admin", "林小雨") }),
        Json::array({ member(10003, "member", "阿杰"), member(10005, "member", "小北") }));
    open();
    QList<QSet<qint64>> offered;
    const auto choose = [&offered](QSet<qint64> chosen) {
        // Stands for the dialog: it records the admins it was given, checks that the owner isn't
        // among the candidates and returns the fixed choice.
        return [&offered, chosen](QList<ChatGroupMember> candidates, QSet<qint64> admins) -> QCoro::Task<std::optional<QSet<qint64>>> {
            for (const ChatGroupMember &member : candidates)
                EXPECT_NE(member.role, QStringLiteral("owner"));
            offered.append(admins);
            co_return chosen;
        };
    };
    // 10001 is already the one admin, so the choice equals the current set: no request and no
    // toast.
    settle(model->administration().editAdmins(choose({ 10001 })));
    EXPECT_EQ(sent(QStringLiteral("POST"), kGroupPath + QStringLiteral("/management-changes")), 0);
    EXPECT_TRUE(toasts.isEmpty());

    QStringList actions;
    server.on(QStringLiteral("POST"), kGroupPath + QStringLiteral("/management-changes"),
        [&actions](const RecordedRequest &request) {
            // Appended as requests arrive, so the list shows their order and not just their
            // number.
            actions << QString::fromStdString(request.json->value("action", std::string()));
            return FakeResponse::envelope(Json { { "id", "c" + std::to_string(actions.size()) }, { "status", "completed" } });
        });
    // Going from {10001} to {10003, 10005} takes two promotions and one demotion, hence admin,
    // admin, member.
    settle(model->administration().editAdmins(choose({ 10003, 10005 })));
    EXPECT_EQ(actions, (QStringList { QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("member") }));
    // The unchanged first edit sent nothing, so the second still starts from 10001.
    EXPECT_EQ(offered.last(), (QSet<qint64> { 10001 }));
    EXPECT_EQ(toasts.last(), QStringLiteral("群管理员已更新"));
}

TEST_F(ChatGroupSettingsAdminHolderTest, AChangeThatNeedsAttentionHoldsTheReadReceiptSwitchUntilTheOwnerRetriesIt)
{
    // Captured by reference in both routes below: the retry sets it to idle, and pending reads
    // after that see no open change.
    Json pending { { "id", 77 }, { "status", "needs_attention" } };
    server.on(QStringLiteral("GET"), kGroupPath + QStringLiteral("/management-changes/pending"),
        [&pending](const RecordedRequest &) { return FakeResponse::envelope(pending); });
    server.on(QStringLiteral("POST"), kGroupPath + QStringLiteral("/management-changes/77/retry"), [&pending](const RecordedRequest &) {
        pending = Json { { "status", "idle" } };
        return FakeResponse::envelope(Json { { "id", 77 }, { "status", "completed" } });
    });
    open();
    ChatGroupSettingsAdminHolder &administration = model->administration();
    // open() waits for the page's loading flag, which doesn't cover the governance status, so that
    // is waited for separately.
    runUntil([&] { return administration.state().governanceStatus.has_value(); });
    EXPECT_TRUE(administration.governancePending());
    EXPECT_TRUE(administration.needsAttention());
    int asked = 0;
    settle(model->switches().setReadReceipts(false, answer(true, &asked)));
    // The switch is held back before the question; the prepared answer would have been yes.
    EXPECT_EQ(asked, 0);

    // Counted before the retry, because opening the page has already read the group.
    const int reads = sent(QStringLiteral("GET"), kGroupPath);
    settle(administration.resumeGovernance());
    EXPECT_EQ(sent(QStringLiteral("POST"), kGroupPath + QStringLiteral("/management-changes/77/retry")), 1);
    // The views that show roles were refreshed: the page loaded again.
    EXPECT_GT(sent(QStringLiteral("GET"), kGroupPath), reads);
    EXPECT_FALSE(administration.governancePending());
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(ChatGroupSettingsAdminHolderTest, AResumedChangeThatSettlesIsNoLongerShownWhenThePendingReadIsRefused)
{
    // Turned on when the change itself is read. From then on the pending route answers 403.
    bool settled = false;
    server.on(QStringLiteral("GET"), kGroupPath + QStringLiteral("/management-changes/pending"), [&settled](const RecordedRequest &) {
        // Once the group is handed over, the former owner may no longer read the pending change.
        return settled ? FakeResponse::json(403, Json { { "code", 40301 }, { "message", "只有群主或管理员可以查看" } })
                       : FakeResponse::envelope(Json { { "id", "c9" }, { "status", "pending" } });
    });
    server.on(QStringLiteral("GET"), kGroupPath + QStringLiteral("/management-changes/c9"), [&settled](const RecordedRequest &) {
        settled = true;
        return FakeResponse::envelope(Json { { "id", "c9" }, { "status", "completed" } });
    });
    open();
    ChatGroupSettingsAdminHolder &administration = model->administration();
    runUntil([&] { return administration.governancePending(); });
    // A plain pending change is unfinished but doesn't need the owner's attention, so resuming it
    // reads the change by its id.
    EXPECT_FALSE(administration.needsAttention());

    settle(administration.resumeGovernance());
    EXPECT_TRUE(settled);
    // Counts from the opening of the page. The reads after settling are refused, and that refusal
    // must not bring the old pending status back.
    EXPECT_GE(sent(QStringLiteral("GET"), kGroupPath + QStringLiteral("/management-changes/pending")), 3);
    // Comes from the read of c9, the one route here that reports completion.
    EXPECT_EQ(administration.state().governanceStatus, QStringLiteral("completed"));
    EXPECT_FALSE(administration.governancePending());
}

} // namespace
