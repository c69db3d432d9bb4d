// The group notices of the running application against the local platform: 林小雨 (an administrator of the sample
// world's group 302 周末约饭) opens "群申请" from the friends tab of the messages page, sees the management changes,
// the pending and decided applications and the removals, approves one application, rejects another and marks a
// management notice read; she opens her sent invitations from the "更多" menu's "历史邀请" and withdraws one, and
// "群申请" opened directly goes back to the messages; and 陈一舟 opens the read members of his own group message from
// its receipt label.
#include "components/messages/group_management_notice_list.h"
#include "components/messages/group_management_notices_section.h"
#include "components/messages/group_notice_row_list.h"
#include "components/messages/group_notice_sections_view.h"
#include "components/messages/group_read_members_dialog.h"
#include "components/messages/group_read_receipt_style.h"
#include "pages/messages/chat_group_invitations_page.h"
#include "pages/messages/friends_tab.h"
#include "pages/messages/friends_tab_model.h"
#include "pages/messages/group_notice_page.h"
#include "pages/messages/message_tab_bar.h"
#include "viewmodels/messages/group_management_notices_view_model.h"
#include "viewmodels/messages/group_notice_page_view_model.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "utils/json_read.h"
#include "viewmodels/messages/group_read_state.h"

#include "e2e/platform/chat_platform_journey.h"

#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QPointer>
#include <QScrollBar>
#include <QToolButton>

namespace e2e {
namespace {

class GroupNoticePlatformJourneyTest : public ChatPlatformJourneyTest {
protected:
    // Screenshots at the phone's size and at 1440 × 900.
    GroupNoticePlatformJourneyTest() { shotSizes = kJourneyShotSizes; }

    // From the messages tab's "好友" tab, a click on its "群申请" shortcut.
    GroupNoticePage *openGroupNotices()
    {
        openPrimaryTab(QStringLiteral("消息"));
        MessagesPage *messages = nullptr;
        if (!reached([&] {
                messages = shown<MessagesPage>(window.get());
                return messages && messages->tabBar();
            }))
            return nullptr;
        QTest::mouseClick(messages->tabBar(), Qt::LeftButton, {}, messages->tabBar()->tabRect(1).center());
        FriendsTab *friends = nullptr;
        int card = -1;
        if (!reached([&] {
                // Made when the tab is first shown.
                friends = qobject_cast<FriendsTab *>(messages->friendsTab());
                if (!friends || !friends->isVisible())
                    return false;
                for (int row = 0; row < friends->model()->rowCount(); ++row)
                    if (friends->model()->index(row).data(FriendsTabModel::CardIdRole).toString()
                        == FriendsTabModel::kGroupNotificationsCard)
                        card = row;
                return card >= 0;
            }))
            return nullptr;
        const QRect rect = friends->list()->visualRect(friends->model()->index(card));
        QTest::mouseClick(friends->list()->viewport(), Qt::LeftButton, {}, rect.center());
        if (!reached([&] { return qobject_cast<GroupNoticePage *>(router()->currentPage()) != nullptr; }))
            return nullptr;
        return qobject_cast<GroupNoticePage *>(router()->currentPage());
    }

    [[nodiscard]] static QString toastText()
    {
        NuvoToastMessage *toast = NuvoToast::current();
        return toast ? toast->message() : QString();
    }

    template<typename T> T *named(QWidget *root, const QString &name)
    {
        T *found = root->findChild<T *>(name);
        return found && found->isVisible() ? found : nullptr;
    }

    // The painted row of a pending application and its rectangle in the list.
    std::pair<GroupNoticeRowList *, QRect> pendingRow(QWidget *page, qint64 applicationId)
    {
        auto *rows = named<GroupNoticeRowList>(page, QStringLiteral("group_notice_rows_pending"));
        if (!rows)
            return {};
        for (int row = 0; row < rows->model()->rowCount(); ++row) {
            const QModelIndex index = rows->model()->index(row, 0);
            if (index.data(GroupNoticeRowList::KeyRole).toString() == QString::number(applicationId)
                && !index.data(GroupNoticeRowList::ProcessingRole).toBool())
                return { rows, rows->visualRect(index) };
        }
        return {};
    }

    // A click on the painted "同意" or "拒绝" of a pending application.
    void decide(QWidget *page, qint64 applicationId, bool approve)
    {
        const auto [rows, rect] = pendingRow(page, applicationId);
        ASSERT_TRUE(rows);
        const QRect button = approve ? GroupNoticeRowList::approveArea(rect) : GroupNoticeRowList::rejectArea(rect);
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, button.center());
    }
};

TEST_F(GroupNoticePlatformJourneyTest, TheManagerSeesEverySectionDecidesApplicationsAndMarksANoticeRead)
{
    signInAs(kFirstPhone);
    GroupNoticePage *page = openGroupNotices();
    ASSERT_TRUE(page);
    const auto loaded = [&] {
        const auto &notices = page->viewModel()->state().notices;
        return notices.hasValue() && !notices.isLoading() && notices.value().pending.items.size() == 2
            && notices.value().processed.items.size() == 2 && notices.value().removed.items.size() == 2
            && page->management()->state().items.size() == 2 && !page->management()->state().loading;
    };
    ASSERT_TRUE(reached(loaded));
    // The invitation by a member and the blank message, the decided ones and the removal by the managers.
    ASSERT_TRUE(reached([&] {
        return pendingRow(page, page->viewModel()->state().notices.value().pending.items.first().applicationId).first;
    }));
    // The management changes are a read of their own, which may land after the notices.
    ASSERT_TRUE(reached([&] {
        const auto *rows = named<GroupManagementNoticeList>(page, QStringLiteral("group_management_notice_list"));
        return rows && rows->model()->rowCount() > 0;
    }));
    QStringList texts;
    for (const QLabel *label : page->findChildren<QLabel *>())
        if (label->isVisible())
            texts.append(label->text());
    // The notices of the three sections are painted rows: their texts come from the lists' rows.
    for (const GroupNoticeRowList *rows : page->findChildren<GroupNoticeRowList *>()) {
        if (!rows->isVisible())
            continue;
        for (int row = 0; row < rows->model()->rowCount(); ++row) {
            const QModelIndex index = rows->model()->index(row, 0);
            texts.append(index.data(GroupNoticeRowList::VerbRole).toString() + index.data(GroupNoticeRowList::GroupNameRole).toString());
            texts.append(index.data(GroupNoticeRowList::MessageRole).toString());
            texts.append(index.data(GroupNoticeRowList::TagRole).toString());
            if (rows->section() == GroupNoticeSection::processed)
                texts.append(index.data(GroupNoticeRowList::StatusRole).toString());
        }
    }
    // The management rows are painted: their texts come from the list's rows.
    if (const auto *rows = named<GroupManagementNoticeList>(page, QStringLiteral("group_management_notice_list")))
        for (int row = 0; row < rows->model()->rowCount(); ++row)
            texts.append(rows->model()->index(row, 0).data(GroupManagementNoticeList::SpanRole).toString());
    const QString all = texts.join(u'\n');
    for (const QString &expected : { QStringLiteral("入群审核"), QStringLiteral("已处理"), QStringLiteral("踢出记录"),
             QStringLiteral("管理变更"), QStringLiteral("附言：未填写"), QStringLiteral("受邀加入 "), QStringLiteral("已同意"),
             QStringLiteral("已拒绝"), QStringLiteral("群管理移出"), QStringLiteral("设为管理员") }) {
        EXPECT_TRUE(all.contains(expected)) << expected.toStdString();
    }
    screenshot(QStringLiteral("group-notices"));
    auto *list = page->findChild<QScrollArea *>(QStringLiteral("managed_group_notice_list"));
    ASSERT_TRUE(list);
    screenshot(QStringLiteral("group-notices-end"),
        { .arrange = [list] { list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum()); } });
    list->verticalScrollBar()->setValue(0);

    const ManagedGroupApplicationNotice first = page->viewModel()->state().notices.value().pending.items.at(0);
    const ManagedGroupApplicationNotice second = page->viewModel()->state().notices.value().pending.items.at(1);
    decide(page, first.applicationId, true);
    ASSERT_TRUE(reached([&] { return toastText() == QStringLiteral("已同意入群申请"); }));
    ASSERT_TRUE(reached([&] {
        const GroupNoticeState &state = page->viewModel()->state().notices.value();
        return state.pending.items.size() == 1 && state.processed.items.first().applicationId == first.applicationId
            && state.processed.items.first().status == QStringLiteral("approved");
    }));
    ASSERT_TRUE(reached([&] { return pendingRow(page, second.applicationId).first; }));
    decide(page, second.applicationId, false);
    ASSERT_TRUE(reached([&] { return toastText() == QStringLiteral("已拒绝入群申请"); }));
    ASSERT_TRUE(reached([&] {
        const GroupNoticeState &state = page->viewModel()->state().notices.value();
        return state.pending.items.isEmpty() && named<QWidget>(page, QStringLiteral("group_notice_empty_pending"));
    }));

    // "标为已读" is painted in its row: a click on it marks the notice, and the row then reads "已读".
    const QString noticeId = page->management()->state().items.first().id;
    const auto managementRow = [&]() -> std::pair<GroupManagementNoticeList *, QModelIndex> {
        auto *rows = named<GroupManagementNoticeList>(page, QStringLiteral("group_management_notice_list"));
        if (!rows)
            return {};
        for (int row = 0; row < rows->model()->rowCount(); ++row) {
            const QModelIndex index = rows->model()->index(row, 0);
            if (index.data(GroupManagementNoticeList::IdRole).toString() == noticeId)
                return { rows, index };
        }
        return {};
    };
    ASSERT_TRUE(reached([&] { return managementRow().first != nullptr; }));
    {
        const auto [rows, index] = managementRow();
        EXPECT_FALSE(index.data(GroupManagementNoticeList::ReadRole).toBool());
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, GroupManagementNoticeList::markArea(rows->visualRect(index)).center());
    }
    ASSERT_TRUE(reached([&] {
        const auto [rows, index] = managementRow();
        return rows && index.data(GroupManagementNoticeList::ReadRole).toBool();
    }));
    screenshot(QStringLiteral("group-notices-decided"));

    // The server kept both decisions and the read mark: a fresh load shows them.
    QTest::keyClick(page, Qt::Key_F5);
    ASSERT_TRUE(reached([&] {
        const auto &notices = page->viewModel()->state().notices;
        return notices.hasValue() && !notices.value().refreshing && notices.value().processed.items.size() == 4
            && notices.value().processed.totalCount == 4;
    }));
    ASSERT_TRUE(reached([&] { return !page->management()->state().loading; }));
    EXPECT_TRUE(page->management()->state().items.first().isRead());
}

TEST_F(GroupNoticePlatformJourneyTest, TheHistoryEntryOpensTheSentInvitationsWhereOneIsWithdrawn)
{
    signInAs(kFirstPhone);
    // 林小雨 (an administrator of 302) invited her friend 阿青 (10004) there with an invitation of the older kind,
    // which still waits for his answer.
    GroupNoticePage *page = openGroupNotices();
    ASSERT_TRUE(page);
    auto *more = page->findChild<QToolButton *>(QStringLiteral("group_notice_more"));
    ASSERT_TRUE(more);
    QAbstractButton *history = nullptr;
    QTest::mouseClick(more, Qt::LeftButton);
    ASSERT_TRUE(reached([&] { return (history = shownButtonNamed(window.get(), QStringLiteral("group_notice_history"))) != nullptr; }));
    click(history);
    ChatGroupInvitationsPage *invitations = nullptr;
    ASSERT_TRUE(reached([&] {
        invitations = qobject_cast<ChatGroupInvitationsPage *>(router()->currentPage());
        return invitations && router()->currentLocation() == GroupNoticePage::kHistoryLocation;
    }));
    QAbstractButton *withdraw = nullptr;
    ASSERT_TRUE(reached([&] {
        for (QPushButton *button : invitations->findChildren<QPushButton *>())
            if (button->isVisible() && button->objectName().startsWith(QStringLiteral("cancel_chat_group_invitation_")))
                withdraw = button;
        return withdraw != nullptr;
    }));
    click(withdraw);
    ASSERT_TRUE(reached([&] { return toastText() == QStringLiteral("已撤回群聊邀请"); }));
    const Json sent = JsonRead::lenientObject(platformRequest("GET",
        QStringLiteral("/api/v1/me/chat-group-invitations?direction=outgoing"), nullptr, signedInToken(kFirstPhone)), "data");
    const auto items = JsonRead::lenientObjectList(sent, "items");
    ASSERT_FALSE(items.isEmpty()) << sent.dump();
    EXPECT_EQ(JsonRead::lenientString(items.first(), "status"), QStringLiteral("canceled")) << sent.dump();
    // Back on "群申请".
    router()->pop();
    EXPECT_TRUE(reached([&] { return qobject_cast<GroupNoticePage *>(router()->currentPage()) != nullptr; }));

    // A tab the invitations screen does not own shows "群申请"; opened directly, its back button goes to the messages.
    router()->go(QStringLiteral("/chat-group-invitations?tab=archive"));
    GroupNoticePage *direct = nullptr;
    ASSERT_TRUE(reached([&] { return (direct = qobject_cast<GroupNoticePage *>(router()->currentPage())) != nullptr; }));
    const QPointer<QToolButton> back = direct->findChild<QToolButton *>(QStringLiteral("nuvo-app-bar-leading"));
    ASSERT_TRUE(back);
    // Tapped again while a tap right after the push falls inside the double-tap guard.
    EXPECT_TRUE(reached([&] {
        if (router()->currentLocation() == QStringLiteral("/messages"))
            return true;
        if (back && back->isVisible())
            click(back);
        return false;
    }));
}

TEST_F(GroupNoticePlatformJourneyTest, TheReceiptLabelOfAnOwnGroupMessageOpensItsReadMembers)
{
    signInAs(kSecondPhone);
    PlatformChatPeer &xiaoyu = joinAs(kFirstPhone);
    ConversationPage *page = openConversation(QStringLiteral("group:@TGS#302"));
    ASSERT_TRUE(page);
    const QString text = QStringLiteral("周六的位置订好了，靠窗");
    typeAndSend(page, text);
    ASSERT_TRUE(reached([&] { return showsSent(page, text); }));
    const QString messageId = messageWithText(page, text)->id;
    // 林小雨 reads it on her own client.
    ASSERT_EQ(testsupport::runTask(xiaoyu.sdk->sendMessageReadReceipts({ messageId })).code, 0);
    GroupReadState &readState = page->state().receipts().groupReadState();
    const auto readByOne = [&] { return readState.state().contains(messageId) && readState.state().value(messageId).readCount >= 1; };
    if (!reached(readByOne)) {
        // No receipt event came: the counts are asked for again, as on a return to the conversation.
        page->state().receipts().invalidateGroupQueries();
        fireAndForget(page->state().receipts().syncGroupReadReceipts());
    }
    ASSERT_TRUE(reached(readByOne));
    const QString identity = imMessageIdentity(*messageWithText(page, text));
    ASSERT_TRUE(reached([&] { return rowLayout(page, identity) && !rowLayout(page, identity)->receipt.isEmpty(); }));
    QTest::mouseClick(page->timeline()->viewport(), Qt::LeftButton, {}, pointIn(page, identity, &MessageRowLayout::receipt));
    GroupReadMembersDialog *dialog = nullptr;
    ASSERT_TRUE(reached([&] {
        dialog = window->findChild<GroupReadMembersDialog *>();
        return dialog && dialog->isVisible() && !dialog->controller()->state().loading
            && !dialog->controller()->state().members.isEmpty();
    }));
    EXPECT_EQ(dialog->controller()->state().members.first().userId, kXiaoyuImId);
    screenshot(QStringLiteral("group-read-members"));
    click(shownButton(dialog, QStringLiteral("未读（%1）").arg(dialog->controller()->state().receipt->unreadCount)));
    ASSERT_TRUE(reached([&] { return !dialog->controller()->state().showRead && !dialog->controller()->state().loading; }));
    // The other list's rows replace the first one's in the painted list, and the surface fits them.
    const auto *rows = dialog->findChild<QListView *>(QStringLiteral("group-read-list"));
    ASSERT_TRUE(rows);
    ASSERT_TRUE(reached([&] { return rows->model()->rowCount() == dialog->controller()->state().members.size(); }));
    EXPECT_FALSE(rows->model()->index(0, 0).data().toString().isEmpty());
    screenshot(QStringLiteral("group-read-members-unread"));
    const QPointer<GroupReadMembersDialog> closing(dialog);
    click(shownButton(dialog, QStringLiteral("关闭")));
    ASSERT_TRUE(reached([&] { return !closing || !closing->isVisible(); }));
    EXPECT_FALSE(page->state().receipts().state().showingReadMembers);

    // Grey while members are left to read it, green once 漫漫 and 王大厨 read it too.
    const GroupReadReceiptStyle &receiptStyle = GroupReadReceiptStyle::standard();
    ASSERT_GT(readState.state().value(messageId).unreadCount, 0);
    EXPECT_EQ(rowLayout(page, identity)->receiptColor, receiptStyle.partlyRead);
    for (const QString &phone : { QStringLiteral("13800000003"), QStringLiteral("13800000005") })
        ASSERT_EQ(testsupport::runTask(joinAs(phone).sdk->sendMessageReadReceipts({ messageId })).code, 0);
    const auto readByAll = [&] { return readState.state().value(messageId).unreadCount == 0; };
    if (!reached(readByAll)) {
        page->state().receipts().invalidateGroupQueries();
        fireAndForget(page->state().receipts().syncGroupReadReceipts());
    }
    ASSERT_TRUE(reached(readByAll));
    ASSERT_TRUE(reached([&] { return rowLayout(page, identity)->receiptColor == receiptStyle.allRead; }))
        << rowLayout(page, identity)->receiptText.toStdString();
    EXPECT_EQ(rowLayout(page, identity)->receiptText,
        QStringLiteral("%1人已读").arg(readState.state().value(messageId).readCount));
    screenshot(QStringLiteral("group-read-by-all"));
}

} // namespace
} // namespace e2e
