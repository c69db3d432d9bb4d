/*
 * Checks the edits of a group's name, notice and remark, and the rule that gives an avatar upload
 * its picture type and file name. The edits get their text from an asking callback, which typed()
 * stands in for, and then go to the server or stop before it. The outcome is read from three
 * places: the requests the server recorded, the detail in the model's state, and the toasts.
 */
#include "viewmodels/messages/chat_group_settings_fixture.h"

#include "stores/groups/group_access_providers.h"
#include "stores/groups/group_access_store.h"
#include "viewmodels/messages/chat_group_settings_profile_holder.h"

namespace {

using namespace groupsettings;

class ChatGroupSettingsProfileHolderTest : public ChatGroupSettingsFixture {
protected:
    // Makes a callback that answers with text at once and, if offered is given, stores the initial
    // text it was called with. The captures live in the callable and not in the coroutine, so the
    // callable must outlive the task it returned.
    static ChatGroupSettingsProfileHolder::AskText typed(QString text, QString *offered = nullptr)
    {
        return [text, offered](QString initial) -> QCoro::Task<std::optional<QString>> {
            if (offered)
                *offered = initial;
            co_return text;
        };
    }
};

TEST(ChatGroupSettingsAvatarRuleTest, TheTypeIsTheDeclaredPictureTypeElseTheEndingAndANameWithoutOneIsMade)
{
    struct Case {
        QString name;
        QString declared;
        std::optional<QString> type;
        QString fileName;
    };
    // A declared type is trimmed and lowercased first, so " IMAGE/WEBP " counts as image/webp.
    // application/octet-stream is no picture type, so the .JPEG ending decides. A GIF is turned
    // down although its declaration and its ending agree.
    const QList<Case> cases {
        { QStringLiteral("photo"), QString(), std::nullopt, QString() },
        { QStringLiteral("photo"), QStringLiteral(" IMAGE/WEBP "), QStringLiteral("image/webp"), QStringLiteral("chat-group-avatar.webp") },
        { QStringLiteral("聚餐.JPEG"), QStringLiteral("application/octet-stream"), QStringLiteral("image/jpeg"), QStringLiteral("聚餐.JPEG") },
        { QStringLiteral("scan.gif"), QStringLiteral("image/gif"), std::nullopt, QString() },
        { QStringLiteral(" "), QStringLiteral("image/jpeg"), QStringLiteral("image/jpeg"), QStringLiteral("chat-group-avatar.jpg") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.name + u'|' + c.declared).toStdString());
        const std::optional<QString> type = ChatGroupSettingsProfileHolder::avatarMimeType(c.declared, c.name);
        EXPECT_EQ(type, c.type);
        // A file name is only asked for when there is a type, because a made-up name takes its
        // ending from it: a blank name with image/jpeg gives chat-group-avatar.jpg.
        if (type)
            EXPECT_EQ(ChatGroupSettingsProfileHolder::avatarFileName(c.name, *type), c.fileName);
    }
}

TEST_F(ChatGroupSettingsProfileHolderTest, ARenameSendsTheVersionShowsTheNewNameAndAStaleAnswerKeepsTheOldOne)
{
    open();
    QString offered;
    // The same name sends nothing.
    settle(model->profile().editName(typed(QStringLiteral("周末约饭"), &offered)));
    EXPECT_EQ(offered, QStringLiteral("周末约饭"));
    EXPECT_EQ(sent(QStringLiteral("PATCH"), kGroupPath), 0);

    server.on(QStringLiteral("PATCH"), kGroupPath, [this](const RecordedRequest &request) {
        // The version goes out as a quoted entity tag, "5" with its quotes, taken from the loaded
        // detail.
        EXPECT_EQ(request.header("If-Match"), QByteArrayLiteral("\"5\""));
        // Changing a copy leaves detail with the old name, so the new name in the state can only
        // come from this answer and not from another read of the group.
        Json answer = detail;
        answer["name"] = request.json->value("name", std::string());
        answer["version"] = 6;
        return FakeResponse::envelope(answer);
    });
    settle(model->profile().editName(typed(QStringLiteral("周末约饭小分队"))));
    EXPECT_EQ(model->state().detail->name, QStringLiteral("周末约饭小分队"));
    EXPECT_EQ(toasts.last(), QStringLiteral("群资料已更新"));

    // Another admin changed the group meanwhile: the server's message, the name on screen stays, busy ends.
    server.on(QStringLiteral("PATCH"), kGroupPath,
        FakeResponse::json(409, Json { { "code", 40904 }, { "message", "群资料已被修改，请刷新后重试" } }));
    settle(model->profile().editNotice(typed(QStringLiteral("周六晚上六点见"))));
    EXPECT_EQ(toasts.last(), QStringLiteral("群资料已被修改，请刷新后重试"));
    EXPECT_EQ(model->state().detail->pinnedNotice, QString());
    EXPECT_EQ(model->state().detail->name, QStringLiteral("周末约饭小分队"));
    EXPECT_FALSE(model->state().busy);
}

TEST_F(ChatGroupSettingsProfileHolderTest, NoEditRunsOnceAccessToTheGroupHasEndedElsewhere)
{
    open();
    // The false says that access ended without the group being dissolved. The state holds it as an
    // optional, so a held false must not be mistaken for an empty one.
    container->read(groupAccessProvider.notifier())->end(QStringLiteral("g_302"), false);
    ASSERT_EQ(model->state().accessEndedDissolved, std::optional<bool>(false));
    // This differs from the current name, so the rule that an unchanged name sends nothing cannot
    // be what stops it.
    settle(model->profile().editName(typed(QStringLiteral("新名字"))));
    settle(model->profile().editRemark(typed(QStringLiteral("饭搭子"))));
    EXPECT_EQ(sent(QStringLiteral("PATCH"), kGroupPath), 0);
    EXPECT_EQ(sent(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/chat_groups/302/conversation_preferences")), 0);
    // The edits are dropped silently: no toast tells of them.
    EXPECT_TRUE(toasts.isEmpty());
}

} // namespace
