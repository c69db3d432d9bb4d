// The chat settings of one friend in the running application against the local platform: opened from a C2C
// conversation of "消息", a remark set through its sheet, mute and pin saved (the chats list shows the pin), the
// history searched, the clear-history dialog confirmed, and the friend blocked.
#include "components/mine/mine_setting_row.h"
#include "components/mine/mine_setting_switch_row.h"
#include "pages/messages/c2c_chat_settings_page.h"
#include "pages/messages/recent_message_search_page.h"
#include "stores/messages/conversation_pins.h"
#include "viewmodels/messages/c2c_chat_settings_view_model.h"

#include "e2e/platform/chat_platform_journey.h"
#include "e2e/platform/member_picker_rows.h"

#include <QLineEdit>
#include <QListView>

namespace e2e {
namespace {

constexpr qint64 kManmanUserId = 10003;

class C2cChatSettingsPlatformJourneyTest : public ChatPlatformJourneyTest {
protected:
    // From the open conversation, "聊天详情" in its header; the settings page once its preference is shown.
    C2cChatSettingsPage *openSettings()
    {
        QAbstractButton *action = shownButtonNamed(window.get(), QStringLiteral("conversation_header_action"));
        if (!action)
            return nullptr;
        click(action);
        if (!reached([&] { return qobject_cast<C2cChatSettingsPage *>(router()->currentPage()) != nullptr; }))
            return nullptr;
        auto *page = qobject_cast<C2cChatSettingsPage *>(router()->currentPage());
        return reached([page] {
            const C2cChatSettingsState &state = page->viewModel()->state();
            return !state.loading && state.preference.has_value() && !state.busy;
        }) ? page : nullptr;
    }

};

TEST_F(C2cChatSettingsPlatformJourneyTest, RemarkMuteAndPinAreSavedSearchAndClearAreOfferedAndTheFriendIsBlocked)
{
    signInAs(kFirstPhone);
    const QString key = QStringLiteral("c2c:") + kManmanImId;
    ASSERT_TRUE(openConversation(key));
    C2cChatSettingsPage *page = openSettings();
    ASSERT_TRUE(page);
    C2cChatSettingsViewModel *model = page->viewModel();
    EXPECT_FALSE(model->state().preference->pinned);
    screenshot(QStringLiteral("c2c-settings"));

    // "好友备注": the sheet, the new remark typed and confirmed; the header names the friend by it.
    tapSettingsRow(page, QStringLiteral("c2c-remark-row"));
    ASSERT_TRUE(reached([&] { return shownWidget<QLineEdit>(window.get(), QStringLiteral("edit_friend_remark_input")); }));
    QLineEdit *field = shownWidget<QLineEdit>(window.get(), QStringLiteral("edit_friend_remark_input"));
    field->selectAll();
    typeWithInputMethod(field, QStringLiteral("漫漫老师"));
    screenshot(QStringLiteral("c2c-remark-sheet"));
    click(shownButtonNamed(window.get(), QStringLiteral("conversation-remark-confirm")));
    ASSERT_TRUE(reached([&] { return model->state().preference->conversationRemark == QStringLiteral("漫漫老师"); }));
    ASSERT_TRUE(reached([&] { return model->state().displayName == QStringLiteral("漫漫老师"); }));

    // "消息免打扰" and "置顶聊天", each saved under the version the previous answer gave.
    const qint64 before = model->state().preference->version;
    flipSettingsSwitch(page, QStringLiteral("c2c-mute-switch"));
    ASSERT_TRUE(reached([&] { return model->state().preference->muteNotifications && !model->state().busy; }));
    flipSettingsSwitch(page, QStringLiteral("c2c-pin-switch"));
    ASSERT_TRUE(reached([&] { return model->state().preference->pinned && !model->state().busy; }));
    EXPECT_EQ(model->state().preference->version, before + 2);
    EXPECT_TRUE(container().read(conversationPinsProvider).value(key).pinned);
    screenshot(QStringLiteral("c2c-settings-saved"));

    // Back to the chats list: the conversation is pinned there.
    click(shownButtonNamed(page, QStringLiteral("nuvo-app-bar-leading")));
    ASSERT_TRUE(reached([&] { return qobject_cast<ConversationPage *>(router()->currentPage()) != nullptr; }));
    click(shownButtonNamed(window.get(), QStringLiteral("conversation_header_back")));
    ASSERT_TRUE(reached([&] { return shown<MainShell>(window.get()) != nullptr; }));
    ChatsTab *chats = openMessagesTab();
    ASSERT_TRUE(reached([&] {
        const int row = rowOf(chats, key);
        return row >= 0 && chats->model().index(row).data(ChatsListModel::PinnedRole).toBool();
    }));

    // Again in the settings: "查找聊天内容" finds the seeded history.
    ASSERT_TRUE(clickRowUntilConversation(chats, key));
    page = openSettings();
    ASSERT_TRUE(page);
    model = page->viewModel();
    EXPECT_EQ(model->state().remark, QStringLiteral("漫漫老师"));
    tapSettingsRow(page, QStringLiteral("c2c-search-row"));
    ASSERT_TRUE(reached([&] { return shown<RecentMessageSearchPage>(window.get()) != nullptr; }));
    auto *search = shown<RecentMessageSearchPage>(window.get());
    auto *searchField = shownWidget<QLineEdit>(search, QStringLiteral("recent-search-field"));
    ASSERT_TRUE(searchField);
    typeWithInputMethod(searchField, QStringLiteral("单曲循环"));
    ASSERT_TRUE(reached([&] {
        auto *results = shownWidget<QListView>(search, QStringLiteral("recent-search-results"));
        return results && results->model() && results->model()->rowCount() > 0;
    }));
    click(shownButtonNamed(search, QStringLiteral("nuvo-app-bar-leading")));
    ASSERT_TRUE(reached([&] { return shown<RecentMessageSearchPage>(window.get()) == nullptr; }));

    // "清空聊天记录": the dialog, confirmed; this platform deletes nothing.
    tapSettingsRow(page, QStringLiteral("c2c-clear-history-row"));
    ASSERT_TRUE(reached([&] { return shownButtonNamed(window.get(), QStringLiteral("clear-chat-history-confirm")); }));
    screenshot(QStringLiteral("c2c-clear-history-dialog"));
    click(shownButtonNamed(window.get(), QStringLiteral("clear-chat-history-confirm")));
    ASSERT_TRUE(reached([&] { return !model->state().clearing; }));
    EXPECT_FALSE(shownButtonNamed(window.get(), QStringLiteral("clear-chat-history-confirm")));

    // The create-group screen names the friend by the remark as well.
    {
        QCoro::Task<QVariant> opened = router()->push(QStringLiteral("/chat-groups/create"));
        ASSERT_TRUE(reached([&] {
            MemberPickerPage *create = memberPickerNamed(router()->currentPage(), QStringLiteral("create_chat_group_page"));
            const int row = create ? create->rowOf(kManmanUserId) : -1;
            return row >= 0
                && create->list()->listView()->model()->index(row, 0).data(Qt::DisplayRole).toString()
                == QStringLiteral("漫漫老师");
        }));
        ASSERT_TRUE(router()->pop());
        ASSERT_TRUE(reached([&] { return router()->currentPage() == page; }));
    }

    // "加入黑名单", confirmed: the settings and the conversation close.
    tapSettingsRow(page, QStringLiteral("c2c-block-row"));
    ASSERT_TRUE(reached([&] { return shownButton(window.get(), QStringLiteral("确认拉黑")) != nullptr; }));
    click(shownButton(window.get(), QStringLiteral("确认拉黑")));
    ASSERT_TRUE(reached([&] {
        QWidget *current = router()->currentPage();
        return !qobject_cast<C2cChatSettingsPage *>(current) && !qobject_cast<ConversationPage *>(current);
    }));
}

} // namespace
} // namespace e2e
