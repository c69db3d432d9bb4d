/*
 * Checks the group's switches for join approval, discovery by group number and read receipts. A
 * switch call may first ask for confirmation, then sends its change, and the state follows the
 * server's answer or a fresh read of the group when that answer cannot be relied on. The tests
 * therefore compare the fixture's detail, which stands for what the server holds, with the model's
 * state, the toasts and the number of requests.
 */
#include "viewmodels/messages/chat_group_settings_fixture.h"

#include "viewmodels/messages/chat_group_settings_switches_holder.h"

namespace {

using namespace groupsettings;

class ChatGroupSettingsSwitchesHolderTest : public ChatGroupSettingsFixture {
};

TEST_F(ChatGroupSettingsSwitchesHolderTest, SwitchesThatChangeNothingOrAreCancelledSendNothing)
{
    // Set before open(), so approval is already on when setApproval(true) is called and there is
    // nothing to send.
    detail["join_policy"] = "approval";
    open();
    settle(model->switches().setApproval(true));
    int asked = 0;
    // The question is put once and answered with no, which ends the change before any request and
    // leaves busy off.
    settle(model->switches().setDiscovery(true, answer(false, &asked)));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(model->state().busy);
    EXPECT_EQ(sent(QStringLiteral("PATCH"), kGroupPath), 0);
    EXPECT_EQ(sent(QStringLiteral("PUT"), kGroupPath + QStringLiteral("/discovery")), 0);

    // Switching discovery off asks nothing.
    detail["search_by_code_enabled"] = true;
    settle(model->load());
    server.on(QStringLiteral("PUT"), kGroupPath + QStringLiteral("/discovery"), [this](const RecordedRequest &request) {
        // Discovery takes the bare version number here, while the PATCH of the group's profile
        // carries it in quotes.
        EXPECT_EQ(request.header("If-Match"), QByteArrayLiteral("5"));
        // A copy is changed and detail keeps the switch on, so the off state seen below comes from
        // this answer and not from a reload.
        Json answer = detail;
        answer["search_by_code_enabled"] = false;
        answer["version"] = 6;
        return FakeResponse::envelope(answer);
    });
    settle(model->switches().setDiscovery(false, answer(true, &asked)));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(model->state().detail->searchByCodeEnabled);
    EXPECT_EQ(toasts.last(), QStringLiteral("已关闭群号查找，已有成员和邀请不受影响"));
}

TEST_F(ChatGroupSettingsSwitchesHolderTest, ADiscoveryChangeWhoseAnswerIsLostIsReadBack)
{
    open();
    server.on(QStringLiteral("PUT"), kGroupPath + QStringLiteral("/discovery"), [this](const RecordedRequest &) {
        // The change is made, but its answer never arrives in a readable form.
        detail["search_by_code_enabled"] = true;
        detail["version"] = 6;
        return FakeResponse::raw(502, QByteArrayLiteral("bad gateway"));
    });
    settle(model->switches().setDiscovery(true, answer(true)));
    // The 502 body carries no group, so the switch and version 6 can only have come from reading
    // the group again. That read turns a lost answer into a confirmed change.
    EXPECT_TRUE(model->state().detail->searchByCodeEnabled);
    EXPECT_EQ(model->state().detail->version, 6);
    EXPECT_EQ(toasts.last(), QStringLiteral("已确认：群号查找已开启"));
}

TEST_F(ChatGroupSettingsSwitchesHolderTest, AReadReceiptAnswerThatIsNotNewerOrIsStaleShowsItsTextAndReloads)
{
    struct Case {
        FakeResponse response;
        QString text;
    };
    // The answer claims the change but still carries the version already loaded. Without a higher
    // version it does not count as proof of a save.
    Json sameVersion = detail;
    sameVersion["read_receipts_enabled"] = false;
    // For 409 and 403 the holder shows its own wording in place of the server's message, unlike a
    // profile edit, which shows the server's text.
    const QList<Case> cases {
        { FakeResponse::envelope(sameVersion), QStringLiteral("暂时无法确认保存结果，请查看刷新后的群设置") },
        { FakeResponse::json(409, Json { { "code", 40904 }, { "message", "群设置已更新，请刷新后重试" } }),
            QStringLiteral("群设置已被其他管理员修改，请确认最新设置后重试") },
        { FakeResponse::json(403, Json { { "code", 40300 }, { "message", "无权限" } }),
            QStringLiteral("管理权限已变化，请查看刷新后的群设置") },
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        server.on(QStringLiteral("PUT"), kGroupPath + QStringLiteral("/read-receipts"), c.response);
        // Requests add up over the cases, so each one compares with the count taken just before
        // its call: exactly one reload is expected.
        const int reads = sent(QStringLiteral("GET"), kGroupPath);
        settle(model->switches().setReadReceipts(false, answer(true)));
        EXPECT_EQ(toasts.last(), c.text);
        EXPECT_EQ(sent(QStringLiteral("GET"), kGroupPath), reads + 1);
        // The server's detail was never changed, so the reload brings back the switch as on, even
        // after the answer that said it was off.
        EXPECT_TRUE(model->state().detail->readReceiptsEnabled);
        EXPECT_FALSE(model->state().busy);
    }
}

} // namespace
