// The group flows that recover from a platform that goes wrong, in the running application against the local
// platform, which fails on demand (a "faults" file in its data folder, server/core/fault_plan.h):
// - 林小雨 creates a group whose creation answer carries no grant, so the app recovers the authorization; the chat
//   service then refuses the creation, she taps "继续进入", and the app reads the still pending group, recovers a
//   fresh authorization and creates the group once. In its conversation the first message finds the group's send
//   settings unreadable and is kept as failed; "重试" sends it.
// - 陈一舟 names admins of 周末约饭 from its settings: one change stays pending for two reads and then settles while
//   the page waits; the next needs attention, the page offers "群管理变更", and its retry carries it out. At last he
//   hands the group over to 王大厨 by a change that outlasts the page's wait; "群管理变更" waits for it again.
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/friends/message_create_menu.h"
#include "components/mine/mine_setting_row.h"
#include "components/mine/mine_value_label.h"
#include "constants/routes/app_routes.h"
#include "constants/routes/route_state.h"
#include "pages/messages/chat_group_settings_page.h"
#include "e2e/platform/member_picker_rows.h"
#include "viewmodels/messages/conversation_sending_holder.h"
#include "viewmodels/messages/chat_group_settings_view_model.h"
#include "viewmodels/messages/conversation_sending_holder.h"

#include "e2e/platform/chat_platform_journey.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>

namespace e2e {
namespace {

constexpr qint64 kRecoveryYizhouId = 10002;
constexpr qint64 kRecoveryManmanId = 10003;
constexpr qint64 kRecoveryChefId = 10005;
constexpr qint64 kRecoveryDinnerGroupId = 302;

class GroupRecoveryPlatformJourneyTest : public ChatPlatformJourneyTest {
protected:
    // A platform that prints a line per request, so the journey can count what the app sent.
    void startLoggingPlatform()
    {
        platform.setRequestLog(true);
        ASSERT_TRUE(platform.restart()) << platform.error().toStdString();
        AppConfig::overrideCurrent(platformConfig());
    }

    // Arms failures of the platform: it takes the rules at its next request.
    void armFaults(const QStringList &rules) { ASSERT_TRUE(platform.armFaults(rules)); }

    // How many requests of the method and the path (a regular expression of the whole path) the platform logged.
    int loggedRequests(const QString &method, const QString &path)
    {
        const QRegularExpression line(QStringLiteral("^%1 %2 \\d{3} ").arg(method, path), QRegularExpression::MultilineOption);
        int count = 0;
        QRegularExpressionMatchIterator it = line.globalMatch(QString::fromUtf8(platform.output()));
        while (it.hasNext()) {
            it.next();
            ++count;
        }
        return count;
    }

    // Whether the platform used up the armed rule.
    bool firedFault(const QString &rule) { return platform.output().contains(("fault " + rule + '\n').toUtf8()); }

    [[nodiscard]] static QString recoveryToast()
    {
        NuvoToastMessage *toast = NuvoToast::current();
        return toast ? toast->message() : QString();
    }

    // The settings page of the group, pushed by its path, once its group and the pending change are read.
    ChatGroupSettingsPage *openSettings(qint64 groupId)
    {
        (void)router()->push(AppRoutes::chatGroupSettingsPath(groupId));
        ChatGroupSettingsPage *page = nullptr;
        if (!reached([&] { return (page = qobject_cast<ChatGroupSettingsPage *>(router()->currentPage())) != nullptr; }))
            return nullptr;
        return reached([page] {
            const ChatGroupSettingsState &state = page->viewModel()->state();
            return !state.loading && state.detail && !state.busy;
        }) ? page : nullptr;
    }

    // Opens "设置管理员" from the "群管理员" row, toggles the members and confirms with that many selected.
    void chooseAdmins(const QList<qint64> &toggled, int selected)
    {
        ASSERT_TRUE(tapShownUntil(QStringLiteral("chat_group_settings_admins"),
            [] { return shownAnywhere(QStringLiteral("chat_group_admin_confirm")) != nullptr; }));
        for (const qint64 userId : toggled) {
            const QString name = QStringLiteral("chat_group_admin_candidate_%1").arg(userId);
            ASSERT_TRUE(reached([&] { return shownAnywhere(name) != nullptr; })) << userId;
            QWidget *row = shownAnywhere(name);
            QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
        }
        auto *confirm = qobject_cast<QAbstractButton *>(shownAnywhere(QStringLiteral("chat_group_admin_confirm")));
        ASSERT_TRUE(confirm);
        ASSERT_TRUE(reached([&] {
            return confirm->text().contains(QStringLiteral("已选 %1").arg(selected));
        })) << confirm->text().toStdString();
        click(confirm);
    }

    // The value the "群管理变更" row shows; empty while there is none.
    [[nodiscard]] static QString governanceValue()
    {
        auto *row = qobject_cast<MineSettingRow *>(shownAnywhere(QStringLiteral("chat_group_settings_governance")));
        return row && row->valueLabel() ? row->valueLabel()->text() : QString();
    }

    // The member's role in 周末约饭 as its owner reads it over REST.
    QString dinnerRole(const QString &ownerToken, qint64 userId)
    {
        const Json page = platformRequest("GET",
            QStringLiteral("/api/v1/chat-groups/%1/members?status=active&limit=50").arg(kRecoveryDinnerGroupId), nullptr,
            ownerToken);
        for (const Json &member : JsonRead::lenientObjectList(JsonRead::lenientObject(page, "data"), "items"))
            if (JsonRead::lenientParsedInt(member, "user_id") == userId)
                return JsonRead::lenientString(member, "role");
        return {};
    }
};

TEST_F(GroupRecoveryPlatformJourneyTest, ACreationRecoversItsAuthorizationAfterARefusalAndAFailedSendIsRetried)
{
    startLoggingPlatform();
    signInAs(kFirstPhone);
    MemberPickerPage *create = openCreateGroupPage();
    ASSERT_TRUE(create);
    pickFriend(create, kRecoveryYizhouId);
    pickFriend(create, kRecoveryManmanId);
    ASSERT_TRUE(reached([&] { return create->doneButton()->isEnabled(); }));

    // The creation answer holds no grant: the app recovers the authorization at once; the chat service then refuses
    // the group, and the page stays with the draft's group for a safe second attempt.
    armFaults({ QStringLiteral("chat-groups.creation.not-recoverable"), QStringLiteral("chat-groups.client-creation.refuse") });
    click(create->doneButton());
    const QRegularExpression refused(QStringLiteral("^创建群聊失败（错误码：\\d+），请再次点击完成重试$"));
    ASSERT_TRUE(reached([&] { return refused.match(recoveryToast()).hasMatch(); })) << recoveryToast().toStdString();
    EXPECT_TRUE(firedFault(QStringLiteral("chat-groups.creation.not-recoverable")));
    EXPECT_TRUE(firedFault(QStringLiteral("chat-groups.client-creation.refuse")));
    ASSERT_TRUE(reached([&] {
        return router()->currentPage() == create && create->doneButton()->isEnabled()
            && create->doneButton()->text() == QStringLiteral("继续进入");
    })) << create->doneButton()->text().toStdString();
    EXPECT_EQ(loggedRequests(QStringLiteral("POST"), QStringLiteral("/api/v1/chat-groups")), 1);
    EXPECT_EQ(loggedRequests(QStringLiteral("POST"), QStringLiteral("/api/v1/chat-groups/\\d+/client-creation-authorization")), 1);
    screenshot(QStringLiteral("group-recovery-create-refused"));

    // "继续进入": the group is still pending on the platform and the chat service certainly made nothing, so a fresh
    // authorization is recovered and the group created once; its conversation opens.
    click(create->doneButton());
    ConversationPage *conversation = nullptr;
    ASSERT_TRUE(reached([&] { return (conversation = qobject_cast<ConversationPage *>(router()->currentPage())) != nullptr; }))
        << router()->currentLocation().toStdString() << ' ' << recoveryToast().toStdString();
    const RouteState opened = RouteState::fromLocation(router()->currentLocation());
    const qint64 groupId = QUrlQuery(opened.query).queryItemValue(QStringLiteral("chat_group_id")).toLongLong();
    ASSERT_GT(groupId, 0);
    const QString imGroupId = QUrl::fromPercentEncoding(opened.path.section(QLatin1Char('/'), 3, 3).toUtf8());
    EXPECT_EQ(imGroupId, QStringLiteral("@TGS#%1").arg(groupId));
    EXPECT_EQ(loggedRequests(QStringLiteral("POST"), QStringLiteral("/api/v1/chat-groups")), 1);
    EXPECT_EQ(loggedRequests(QStringLiteral("POST"),
                  QStringLiteral("/api/v1/chat-groups/%1/client-creation-authorization").arg(groupId)), 2);
    ASSERT_TRUE(reached([&] {
        return loggedRequests(QStringLiteral("PUT"),
                   QStringLiteral("/api/v1/chat-groups/%1/client-creation-confirmation").arg(groupId)) == 1;
    }));
    const Json detail = JsonRead::lenientObject(
        platformRequest("GET", QStringLiteral("/api/v1/chat-groups/%1").arg(groupId), nullptr, signedInToken(kFirstPhone)),
        "data");
    EXPECT_EQ(JsonRead::lenientString(detail, "status"), QStringLiteral("active")) << detail.dump();
    EXPECT_EQ(JsonRead::lenientParsedInt(detail, "member_count"), 3) << detail.dump();
    // One group of hers on the platform came of the two attempts.
    const Json mine = JsonRead::lenientObject(
        platformRequest("GET", QStringLiteral("/api/v1/me/chat-groups?limit=50"), nullptr, signedInToken(kFirstPhone)), "data");
    int created = 0;
    for (const Json &group : JsonRead::lenientObjectList(mine, "items"))
        created += JsonRead::lenientString(group, "my_role") == QStringLiteral("owner") ? 1 : 0;
    EXPECT_EQ(created, 1) << mine.dump();

    // The first message finds the group's send settings unreadable: it is not sent and stays as failed.
    PlatformChatPeer &yizhou = joinAs(kSecondPhone);
    armFaults({ QStringLiteral("http:GET /api/v1/chat-groups/:chat_group_id/send-authorization=503") });
    const QString first = QStringLiteral("群建好啦，周六一起去爬山吗");
    typeAndSend(conversation, first);
    ASSERT_TRUE(reached([&] { return recoveryToast() == QStringLiteral("无法确认群消息设置，消息未发送，请稍后重试"); }))
        << recoveryToast().toStdString();
    ASSERT_TRUE(reached([&] {
        const ImMessage *message = messageWithText(conversation, first);
        return message && message->deliveryState == ImMessageDeliveryState::Failed;
    }));
    EXPECT_TRUE(firedFault(QStringLiteral("http:GET /api/v1/chat-groups/:chat_group_id/send-authorization=503")));
    EXPECT_FALSE(yizhou.heardText(first));
    screenshot(QStringLiteral("group-recovery-send-failed"));

    // "重试" on the failed message sends it under the same local copy; 陈一舟 receives it once.
    ASSERT_TRUE(reached([&] { return !conversation->state().sending().state().sending; }));
    chooseAction(conversation, imMessageIdentity(*messageWithText(conversation, first)), QStringLiteral("重试"));
    ASSERT_TRUE(reached([&] { return showsSent(conversation, first); }));
    ASSERT_TRUE(reached([&] { return yizhou.heardText(first); }));
    const auto heard = std::count_if(yizhou.recorder.received.cbegin(), yizhou.recorder.received.cend(),
        [&](const ImSdkMessage &message) { return message.textElem && message.textElem->text == first; });
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(loggedRequests(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/%1/send-authorization").arg(groupId)), 2);
    screenshot(QStringLiteral("group-recovery-send-retried"));
}

TEST_F(GroupRecoveryPlatformJourneyTest, AdminChangesSettleLateOrByARetryAndAHandOverOutlastsThePagesWait)
{
    startLoggingPlatform();
    signInAs(kSecondPhone);
    const QString owner = signedInToken(kSecondPhone);
    ASSERT_EQ(dinnerRole(owner, kRecoveryManmanId), QStringLiteral("member"));
    ChatGroupSettingsPage *settings = openSettings(kRecoveryDinnerGroupId);
    ASSERT_TRUE(settings);

    // 漫漫 becomes an admin through a change that the platform carries out only at the third read: the page shows it
    // as running while it waits, then says the admins changed.
    armFaults({ QStringLiteral("chat-groups.management-change=pending:2") });
    chooseAdmins({ kRecoveryManmanId }, 2);
    ASSERT_TRUE(reached([&] { return shownAnywhere(QStringLiteral("chat_group_settings_governance")) != nullptr; }));
    EXPECT_EQ(governanceValue(), QStringLiteral("同步中，点击刷新"));
    ASSERT_TRUE(reached([&] { return recoveryToast() == QStringLiteral("群管理员已更新"); })) << recoveryToast().toStdString();
    ASSERT_TRUE(reached([&] { return shownAnywhere(QStringLiteral("chat_group_settings_governance")) == nullptr; }));
    EXPECT_EQ(dinnerRole(owner, kRecoveryManmanId), QStringLiteral("admin"));
    EXPECT_EQ(loggedRequests(QStringLiteral("GET"),
                  QStringLiteral("/api/v1/chat-groups/%1/management-changes/\\d+").arg(kRecoveryDinnerGroupId)), 3);

    // 王大厨's change needs attention: the wait ends at once with the retry text, nothing changed on the platform,
    // and the page offers the change; its retry carries it out.
    ASSERT_TRUE(reached([&] { return !settings->viewModel()->state().busy && recoveryToast().isEmpty(); }));
    armFaults({ QStringLiteral("chat-groups.management-change=needs_attention") });
    chooseAdmins({ kRecoveryChefId }, 3);
    ASSERT_TRUE(reached([&] { return recoveryToast() == QStringLiteral("群管理变更尚未同步完成，请在群设置中重试同步"); }))
        << recoveryToast().toStdString();
    ASSERT_TRUE(reached([&] { return shownAnywhere(QStringLiteral("chat_group_settings_governance")) != nullptr; }));
    EXPECT_EQ(dinnerRole(owner, kRecoveryChefId), QStringLiteral("member"));
    EXPECT_EQ(governanceValue(), QStringLiteral("同步未完成，点击重试"));
    screenshot(QStringLiteral("group-recovery-governance-needs-attention"));
    ASSERT_TRUE(tapShownUntil(QStringLiteral("chat_group_settings_governance"), [&] {
        return loggedRequests(QStringLiteral("POST"),
                   QStringLiteral("/api/v1/chat-groups/%1/management-changes/\\d+/retry").arg(kRecoveryDinnerGroupId)) == 1;
    }));
    ASSERT_TRUE(reached([&] {
        return shownAnywhere(QStringLiteral("chat_group_settings_governance")) == nullptr
            && !settings->viewModel()->state().busy;
    }));
    EXPECT_EQ(dinnerRole(owner, kRecoveryChefId), QStringLiteral("admin"));
    EXPECT_EQ(loggedRequests(QStringLiteral("POST"),
                  QStringLiteral("/api/v1/chat-groups/%1/management-changes/\\d+/retry").arg(kRecoveryDinnerGroupId)), 1);
    const Json pending = JsonRead::lenientObject(platformRequest("GET",
        QStringLiteral("/api/v1/chat-groups/%1/management-changes/pending").arg(kRecoveryDinnerGroupId), nullptr, owner), "data");
    EXPECT_EQ(JsonRead::lenientString(pending, "status"), QStringLiteral("idle")) << pending.dump();
    // The retry has no success text of its own: the picture waits for the earlier one to go.
    ASSERT_TRUE(reached([] { return recoveryToast().isEmpty(); }));
    screenshot(QStringLiteral("group-recovery-governance-retried"));

    // The hand-over to 王大厨 is still pending after the page's twelve reads a second apart: the page says so and
    // keeps offering the change, whose refresh waits again until it is carried out.
    armFaults({ QStringLiteral("chat-groups.management-change=pending:12") });
    MemberPickerPage *owners = nullptr;
    ASSERT_TRUE(tapShownUntil(QStringLiteral("chat_group_settings_transfer"), [&] {
        owners = memberPickerNamed(router()->currentPage(), QStringLiteral("group_owner_selection_page"));
        return owners && owners->rowOf(kRecoveryChefId) >= 0;
    }));
    ASSERT_TRUE(clickMemberPickerRow(owners, kRecoveryChefId));
    ASSERT_TRUE(reached([&] { return shownButton(window.get(), QStringLiteral("确认转让")) != nullptr; }));
    click(shownButton(window.get(), QStringLiteral("确认转让")));
    const QString syncing = QStringLiteral("群管理变更正在同步，请稍后刷新群设置查看结果");
    ASSERT_TRUE(reached([&] { return recoveryToast() == syncing; }, 40s)) << recoveryToast().toStdString();
    ASSERT_TRUE(reached([&] { return governanceValue() == QStringLiteral("同步中，点击刷新"); }));
    EXPECT_EQ(dinnerRole(owner, kRecoveryChefId), QStringLiteral("admin"));
    ASSERT_TRUE(tapShownUntil(QStringLiteral("chat_group_settings_governance"), [&] {
        return dinnerRole(owner, kRecoveryChefId) == QStringLiteral("owner");
    }));
    ASSERT_TRUE(reached([&] {
        return governanceValue().isEmpty() && !shownAnywhere(QStringLiteral("chat_group_settings_transfer"))
            && !settings->viewModel()->state().busy;
    }));
    EXPECT_EQ(dinnerRole(owner, kRecoveryYizhouId), QStringLiteral("member"));
    EXPECT_EQ(loggedRequests(QStringLiteral("GET"),
                  QStringLiteral("/api/v1/chat-groups/%1/management-changes/\\d+").arg(kRecoveryDinnerGroupId)), 3 + 13);
}

} // namespace
} // namespace e2e
