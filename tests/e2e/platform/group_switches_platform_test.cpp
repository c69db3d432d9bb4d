// The group flows of the running application against the local platform that reach the server through the
// settings screen's switches and last card and through the conversation's pins: as the owner of 周末约饭 (陈一舟)
// the code search and the read receipts switched off and on, a code search change whose answer is lost and read
// back, a read-receipt change over another admin's newer version, three ways of taking pins away, and the group
// dissolved, which the chats list and the groups tab let go of; as a member of 摄影交流群 (林小雨) a remark given
// and taken back. Each step is checked against what the user sees and against the server's state and request log.
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/messages/group_pinned_message_banner.h"
#include "components/messages/group_pinned_message_list_sheet.h"
#include "components/mine/mine_compact_switch.h"
#include "components/mine/paged_collection_view.h"
#include "constants/routes/app_routes.h"
#include "pages/messages/chat_group_collection_body.h"
#include "pages/messages/groups_page.h"
#include "stores/paging/paged_collection.h"
#include "viewmodels/messages/chat_group_collection_view_model.h"
#include "viewmodels/messages/conversation_group_context_holder.h"
#include "viewmodels/messages/conversation_pins_holder.h"

#include "e2e/platform/group_settings_journey.h"

#include <QLabel>
#include <QLineEdit>
#include <QTextDocumentFragment>

namespace e2e {
namespace {

const QString kSwitchesDinnerKey = QStringLiteral("group:@TGS#302");
const QString kSwitchesPhotoKey = QStringLiteral("group:@TGS#301");
const QString kSwitchesDinnerCode = QStringLiteral("group_00000302");

class GroupSwitchesPlatformJourneyTest : public GroupSettingsJourneyTest {
protected:
    void SetUp() override
    {
        platform.setRequestLog(true);
        GroupSettingsJourneyTest::SetUp();
    }

    // How many requests the server logged as "METHOD PATH STATUS".
    [[nodiscard]] int logged(const QString &method, const QString &path, int status = 200)
    {
        const QByteArray line = QStringLiteral("%1 /api/v1%2 %3 ").arg(method, path).arg(status).toUtf8();
        int count = 0;
        for (const QByteArray &printed : platform.output().split('\n')) {
            if (printed.startsWith(line))
                ++count;
        }
        return count;
    }

    // The data of a GET the account of the token makes over REST.
    Json restData(const QString &path, const QString &token)
    {
        return JsonRead::lenientObject(platformRequest("GET", QStringLiteral("/api/v1") + path, nullptr, token), "data");
    }

    // A versioned write over REST by the account of the token, as another device of that account sends it; the
    // answer's HTTP status.
    int restWrite(const QByteArray &method, const QString &path, const Json &body, const QString &token, qint64 version)
    {
        (void)platformRequest(method, QStringLiteral("/api/v1") + path, body, token, { { "If-Match", QByteArray::number(version) } });
        return lastStatus;
    }

    // Whether a search by the dinner group's code finds it for the account of the token.
    bool codeSearchFindsDinner(const QString &token)
    {
        const Json found = restData(QStringLiteral("/chat-groups/search?group_code=") + kSwitchesDinnerCode, token);
        const Json items = found.value("items", Json::array());
        return items.size() == 1 && JsonRead::lenientInt(items.at(0), "id") == 302;
    }

    // Whether the peer's copy of the text asks for read receipts.
    [[nodiscard]] static bool asksForReceipts(const PlatformChatPeer &peer, const QString &text)
    {
        for (const ImSdkMessage &message : peer.recorder.received) {
            if (message.textElem && message.textElem->text == text)
                return message.needReadReceipt;
        }
        ADD_FAILURE() << "not heard: " << text.toStdString();
        return false;
    }

    [[nodiscard]] static QString toastText()
    {
        NuvoToastMessage *toast = NuvoToast::current();
        return toast ? toast->message() : QString();
    }

    // The confirmation on screen that says this text (its title or its message); null while there is none.
    [[nodiscard]] NuvoAlertDialog *dialogSaying(const QString &text) const
    {
        for (auto *dialog : window->findChildren<NuvoAlertDialog *>()) {
            if (!dialog->isVisible())
                continue;
            // The message is rich text: it is compared as it reads.
            for (QLabel *label : dialog->findChildren<QLabel *>()) {
                if (label->isVisible() && QTextDocumentFragment::fromHtml(label->text()).toPlainText() == text)
                    return dialog;
            }
        }
        return nullptr;
    }

    // Flips the switch until its question is on screen: a question asked within the modal guard's interval of the
    // last one is not asked (the flip then changes nothing), so it is flipped again once the page is idle a while.
    [[nodiscard]] NuvoAlertDialog *flipUntilAsked(ChatGroupSettingsPage *page, const QString &key, const QString &question)
    {
        QElapsedTimer sinceFlip;
        NuvoAlertDialog *dialog = nullptr;
        const bool asked = reached([&] {
            if ((dialog = dialogSaying(question)) != nullptr)
                return true;
            MineSettingSwitchRow *row = shownWidget<MineSettingSwitchRow>(page, key);
            if (row && row->isToggleEnabled() && !page->viewModel()->state().busy
                && (!sinceFlip.isValid() || sinceFlip.hasExpired(1000))) {
                QTest::mouseClick(row->row(), Qt::LeftButton, Qt::NoModifier, row->row()->rect().center());
                sinceFlip.start();
            }
            return false;
        });
        return asked ? dialog : nullptr;
    }

    // The pins the conversation shows now (none before the first load).
    [[nodiscard]] static qsizetype shownPins(ConversationPage *page)
    {
        const std::optional<GroupMessagePinState> &pins = page->state().pins().state().pinState;
        return pins ? pins->items.size() : 0;
    }

    // The message pinned from its menu; the banner counts it.
    void pinFromMenu(ConversationPage *page, const QString &text)
    {
        const qsizetype before = shownPins(page);
        ASSERT_TRUE(messageWithText(page, text)) << text.toStdString();
        chooseAction(page, imMessageIdentity(*messageWithText(page, text)), QStringLiteral("置顶"));
        ASSERT_TRUE(reached([&] { return shownPins(page) == before + 1 && !page->state().pins().state().unpinningAll; }))
            << text.toStdString();
    }

    // The pins the server holds for the group, as any member reads them.
    Json serverPins(const QString &token) { return restData(QStringLiteral("/chat-groups/302/message-pins"), token); }

    // The ids of the groups the joined list of the groups tab shows.
    [[nodiscard]] static QList<qint64> joinedGroups(ChatGroupCollectionBody *body)
    {
        QList<qint64> ids;
        PagedCollectionModel *model = body->collectionView()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            ids.append(model->itemAt(row)->value.value<ChatGroupSummary>().id);
        return ids;
    }

    [[nodiscard]] static bool settled(ChatGroupCollectionBody *body)
    {
        const PagedCollectionState &state = body->collectionView()->collection().state();
        return !state.loading && !state.refreshing;
    }

    // "社群" in the tab bar: the joined list once it has loaded.
    ChatGroupCollectionBody *openJoinedGroups()
    {
        openPrimaryTab(QStringLiteral("社群"));
        GroupsPage *groups = nullptr;
        if (!reached([&] { return (groups = shown<GroupsPage>(window.get())) != nullptr; }))
            return nullptr;
        ChatGroupCollectionBody *joined = groups->body(GroupsTabKind::joined);
        // Loaded, and the shell's pages have come to rest on the tab.
        return reached([&] {
            return settled(joined) && !joinedGroups(joined).isEmpty() && groups->mapTo(window.get(), QPoint()).x() == 0;
        }) ? joined : nullptr;
    }

    // The conversation's back button, until the shell with its tab bar is on screen again.
    [[nodiscard]] bool backToShell() const
    {
        // Clicked again only when the page is still there a while later: a second click must not leave twice.
        QElapsedTimer sinceClick;
        return reached([&] {
            if (qobject_cast<ConversationPage *>(router()->currentPage())) {
                QAbstractButton *back = shownButtonNamed(window.get(), QStringLiteral("conversation_header_back"));
                if (back && (!sinceClick.isValid() || sinceClick.hasExpired(3000))) {
                    click(back);
                    sinceClick.start();
                }
                return false;
            }
            return shown<MainShell>(window.get()) != nullptr;
        });
    }

    // The back button of the settings' app bar, until the conversation is on screen again.
    ConversationPage *backToConversation()
    {
        QElapsedTimer sinceClick;
        if (!reached([&] {
                if (auto *conversation = qobject_cast<ConversationPage *>(router()->currentPage()))
                    return conversation->isVisible();
                QWidget *current = router()->currentPage();
                QAbstractButton *back = current ? shownButtonNamed(current, QStringLiteral("nuvo-app-bar-leading")) : nullptr;
                if (back && (!sinceClick.isValid() || sinceClick.hasExpired(3000))) {
                    click(back);
                    sinceClick.start();
                }
                return false;
            }))
            return nullptr;
        return qobject_cast<ConversationPage *>(router()->currentPage());
    }
};

TEST_F(GroupSwitchesPlatformJourneyTest, TheOwnerSwitchesCodeSearchAndReadReceiptsAndTheServerAndNewMessagesFollow)
{
    signInAs(kSecondPhone);
    PlatformChatPeer &xiaoyu = joinAs(kFirstPhone);
    ConversationPage *conversation = openConversation(kSwitchesDinnerKey);
    ASSERT_TRUE(conversation);
    // With receipts on, a new message asks for them.
    const QString before = QStringLiteral("周六的位子订好了");
    typeAndSend(conversation, before);
    ASSERT_TRUE(reached([&] { return xiaoyu.heardText(before); }));
    EXPECT_TRUE(asksForReceipts(xiaoyu, before));

    ChatGroupSettingsPage *page = openGroupSettings();
    ASSERT_TRUE(page);
    ChatGroupSettingsViewModel *model = page->viewModel();
    ASSERT_TRUE(model->state().detail->searchByCodeEnabled);
    ASSERT_TRUE(model->state().detail->readReceiptsEnabled);
    const qint64 version = model->state().detail->version;
    ASSERT_TRUE(codeSearchFindsDinner(xiaoyu.accessToken));

    // "允许通过群号找到本群" off: nothing to ask; the group can no longer be found by its code.
    flipSettingsSwitch(page, QStringLiteral("chat_group_settings_discovery"));
    ASSERT_TRUE(reached([&] { return !model->state().detail->searchByCodeEnabled && !model->state().busy; }));
    EXPECT_EQ(toastText(), QStringLiteral("已关闭群号查找，已有成员和邀请不受影响"));
    ASSERT_TRUE(NuvoToast::current());
    EXPECT_EQ(NuvoToast::current()->type(), NuvoToastType::Success);
    EXPECT_EQ(model->state().detail->version, version + 1);
    EXPECT_EQ(logged(QStringLiteral("PUT"), QStringLiteral("/chat-groups/302/discovery")), 1);
    EXPECT_FALSE(codeSearchFindsDinner(xiaoyu.accessToken));

    // On again: the question names the open join policy; "开启" saves it under the version just answered.
    ASSERT_TRUE(reached([] { return toastText().isEmpty(); }));
    ASSERT_TRUE(flipUntilAsked(page, QStringLiteral("chat_group_settings_discovery"), QStringLiteral("允许通过群号找到本群？")));
    EXPECT_TRUE(dialogSaying(QStringLiteral("开启后，其他用户可以通过完整群号找到本群，并在符合入群条件时直接加入，无需审核。")));
    screenshot(QStringLiteral("group-settings-discovery-question"));
    click(shownButton(dialogSaying(QStringLiteral("允许通过群号找到本群？")), QStringLiteral("开启")));
    ASSERT_TRUE(reached([&] { return model->state().detail->searchByCodeEnabled && !model->state().busy; }));
    EXPECT_EQ(toastText(), QStringLiteral("已允许通过群号找到本群"));
    ASSERT_TRUE(NuvoToast::current());
    EXPECT_EQ(NuvoToast::current()->type(), NuvoToastType::Success);
    EXPECT_EQ(model->state().detail->version, version + 2);
    EXPECT_EQ(logged(QStringLiteral("PUT"), QStringLiteral("/chat-groups/302/discovery")), 2);
    EXPECT_TRUE(codeSearchFindsDinner(xiaoyu.accessToken));

    // "群消息已读回执" off, first answered "取消": nothing is sent and the switch stays on.
    ASSERT_TRUE(flipUntilAsked(page, QStringLiteral("chat_group_settings_read_receipts"), QStringLiteral("关闭群消息已读回执？")));
    EXPECT_TRUE(dialogSaying(QStringLiteral("对全群新消息生效，已有消息的已读状态和成员名单不受影响。旧版本客户端可能不支持此设置。")));
    click(shownButton(dialogSaying(QStringLiteral("关闭群消息已读回执？")), QStringLiteral("取消")));
    ASSERT_TRUE(reached([&] { return !model->state().busy && !dialogSaying(QStringLiteral("关闭群消息已读回执？")); }));
    EXPECT_TRUE(model->state().detail->readReceiptsEnabled);
    EXPECT_EQ(logged(QStringLiteral("PUT"), QStringLiteral("/chat-groups/302/read-receipts")), 0);

    // Then "确定".
    ASSERT_TRUE(flipUntilAsked(page, QStringLiteral("chat_group_settings_read_receipts"), QStringLiteral("关闭群消息已读回执？")));
    screenshot(QStringLiteral("group-settings-read-receipts-question"));
    click(shownButton(dialogSaying(QStringLiteral("关闭群消息已读回执？")), QStringLiteral("确定")));
    ASSERT_TRUE(reached([&] { return !model->state().detail->readReceiptsEnabled && !model->state().busy; }));
    EXPECT_EQ(toastText(), QStringLiteral("已关闭，仅对新消息生效"));
    ASSERT_TRUE(NuvoToast::current());
    EXPECT_EQ(NuvoToast::current()->type(), NuvoToastType::Success);
    EXPECT_EQ(model->state().detail->version, version + 3);
    EXPECT_EQ(logged(QStringLiteral("PUT"), QStringLiteral("/chat-groups/302/read-receipts")), 1);
    screenshot(QStringLiteral("group-settings-switches-saved"));

    // The server holds both switches under the newest version, as a member reads the group.
    const Json stored = restData(QStringLiteral("/chat-groups/302"), xiaoyu.accessToken);
    EXPECT_TRUE(stored.value("search_by_code_enabled", false)) << stored.dump();
    EXPECT_FALSE(stored.value("read_receipts_enabled", true)) << stored.dump();
    EXPECT_EQ(JsonRead::lenientInt(stored, "version"), version + 3);

    // Back in the conversation, a new message no longer asks for read receipts.
    conversation = backToConversation();
    ASSERT_TRUE(conversation);
    const QString after = QStringLiteral("不用回复，看到就好");
    typeAndSend(conversation, after);
    ASSERT_TRUE(reached([&] { return xiaoyu.heardText(after); }));
    EXPECT_FALSE(asksForReceipts(xiaoyu, after));
}

TEST_F(GroupSwitchesPlatformJourneyTest, ACodeSearchChangeWhoseAnswerIsLostIsReadBackFromTheServer)
{
    signInAs(kSecondPhone);
    const QString token = signedInToken(kFirstPhone);
    ASSERT_TRUE(openConversation(kSwitchesDinnerKey));
    ChatGroupSettingsPage *page = openGroupSettings();
    ASSERT_TRUE(page);
    ChatGroupSettingsViewModel *model = page->viewModel();
    const qint64 version = model->state().detail->version;
    ASSERT_TRUE(model->state().detail->searchByCodeEnabled);

    // The server carries out the change but the connection breaks before its answer. Qt's network layer sends a
    // PUT whose connection closed before the answer up to three times more (refused now, with a version of the
    // past): those answers are lost too.
    const QString lost = QStringLiteral("http:PUT /api/v1/chat-groups/:chat_group_id/discovery=lose");
    ASSERT_TRUE(platform.armFaults({ lost, lost, lost, lost }));
    flipSettingsSwitch(page, QStringLiteral("chat_group_settings_discovery"));
    // The settings read the group again and show what the server holds, under its newer version.
    ASSERT_TRUE(reached([&] { return toastText() == QStringLiteral("已确认：群号查找已关闭"); }));
    EXPECT_FALSE(model->state().busy);
    EXPECT_FALSE(model->state().detail->searchByCodeEnabled);
    EXPECT_EQ(model->state().detail->version, version + 1);
    EXPECT_EQ(logged(QStringLiteral("PUT"), QStringLiteral("/chat-groups/302/discovery")), 1);
    EXPECT_GE(logged(QStringLiteral("GET"), QStringLiteral("/chat-groups/302")), 2);
    EXPECT_FALSE(codeSearchFindsDinner(token));
    ASSERT_TRUE(reached([&] {
        MineSettingSwitchRow *row = shownWidget<MineSettingSwitchRow>(page, QStringLiteral("chat_group_settings_discovery"));
        return row && row->isToggleEnabled() && !row->toggleSwitch()->value();
    }));
    screenshot(QStringLiteral("group-settings-discovery-read-back"));
}

TEST_F(GroupSwitchesPlatformJourneyTest, AReadReceiptChangeOverAnotherAdminsNewerVersionIsRefusedAndTheSettingsReload)
{
    signInAs(kSecondPhone);
    // 林小雨, an admin of the group, on a device of her own.
    const QString token = signedInToken(kFirstPhone);
    ASSERT_TRUE(openConversation(kSwitchesDinnerKey));
    ChatGroupSettingsPage *page = openGroupSettings();
    ASSERT_TRUE(page);
    ChatGroupSettingsViewModel *model = page->viewModel();
    const qint64 version = model->state().detail->version;
    ASSERT_TRUE(model->state().detail->readReceiptsEnabled);

    // She turns the read receipts off first, under the version the owner's page still shows.
    ASSERT_EQ(restWrite("PUT", QStringLiteral("/chat-groups/302/read-receipts"), Json { { "read_receipts_enabled", false } },
                  token, version),
        200);

    // The owner's change names the old version: refused, said so, and the settings show hers.
    ASSERT_TRUE(flipUntilAsked(page, QStringLiteral("chat_group_settings_read_receipts"), QStringLiteral("关闭群消息已读回执？")));
    click(shownButton(dialogSaying(QStringLiteral("关闭群消息已读回执？")), QStringLiteral("确定")));
    ASSERT_TRUE(reached([&] { return toastText() == QStringLiteral("群设置已被其他管理员修改，请确认最新设置后重试"); }));
    EXPECT_EQ(logged(QStringLiteral("PUT"), QStringLiteral("/chat-groups/302/read-receipts"), 409), 1);
    ASSERT_TRUE(reached([&] {
        const ChatGroupSettingsState &state = model->state();
        return !state.busy && !state.loading && state.detail->version == version + 1 && !state.detail->readReceiptsEnabled;
    }));
    ASSERT_TRUE(reached([&] {
        MineSettingSwitchRow *row = shownWidget<MineSettingSwitchRow>(page, QStringLiteral("chat_group_settings_read_receipts"));
        return row && row->isToggleEnabled() && !row->toggleSwitch()->value();
    }));
    screenshot(QStringLiteral("group-settings-read-receipts-reloaded"));
}

TEST_F(GroupSwitchesPlatformJourneyTest, AMemberGivesTheGroupARemarkThatHerScreensShowAndTakesItBack)
{
    signInAs(kFirstPhone);
    const QString token = signedInToken(kFirstPhone);
    ConversationPage *conversation = openConversation(kSwitchesPhotoKey);
    ASSERT_TRUE(conversation);
    ASSERT_TRUE(reached([&] { return conversation->headerTitle() == QStringLiteral("摄影交流群"); }));
    ChatGroupSettingsPage *page = openGroupSettings();
    ASSERT_TRUE(page);
    ChatGroupSettingsViewModel *model = page->viewModel();
    EXPECT_FALSE(model->state().isManager());
    const qint64 version = model->state().preference->version;

    // "群备注": the sheet, the remark typed and confirmed, saved under the preference's version.
    const QString remark = QStringLiteral("周日交作业");
    tapSettingsRow(page, QStringLiteral("chat_group_settings_remark"));
    ASSERT_TRUE(reached([&] { return shownWidget<QLineEdit>(window.get(), QStringLiteral("edit_chat_group_remark_input")); }));
    QLineEdit *field = shownWidget<QLineEdit>(window.get(), QStringLiteral("edit_chat_group_remark_input"));
    EXPECT_TRUE(field->text().isEmpty());
    typeWithInputMethod(field, remark);
    screenshot(QStringLiteral("group-settings-remark-sheet"));
    click(shownButtonNamed(window.get(), QStringLiteral("conversation-remark-confirm")));
    ASSERT_TRUE(reached([&] { return model->state().preference->conversationRemark == remark && !model->state().busy; }));
    EXPECT_EQ(model->state().preference->version, version + 1);
    ASSERT_TRUE(reached([&] {
        MineSettingRow *row = shownWidget<MineSettingRow>(page, QStringLiteral("chat_group_settings_remark"));
        return row && row->options().value == remark;
    }));
    screenshot(QStringLiteral("group-settings-remark-saved"));
    EXPECT_EQ(logged(QStringLiteral("PUT"), QStringLiteral("/me/chat_groups/301/conversation_preferences")), 1);
    const Json saved = restData(QStringLiteral("/me/chat_groups/301/conversation_preferences"), token);
    EXPECT_EQ(JsonRead::lenientString(saved, "conversation_remark"), remark) << saved.dump();

    // The conversation's header, the chats list and the groups tab name the group by it.
    conversation = backToConversation();
    ASSERT_TRUE(conversation);
    ASSERT_TRUE(reached([&] { return conversation->headerTitle() == remark; }));
    screenshot(QStringLiteral("group-conversation-remark"));
    ASSERT_TRUE(backToShell());
    ChatsTab *chats = openMessagesTab();
    ASSERT_TRUE(reached([&] {
        const int row = rowOf(chats, kSwitchesPhotoKey);
        return row >= 0 && chats->model().index(row).data(ChatsListModel::TitleRole).toString() == remark;
    }));
    ChatGroupCollectionBody *joined = openJoinedGroups();
    ASSERT_TRUE(joined);
    ASSERT_TRUE(reached([&] {
        const QList<qint64> ids = joinedGroups(joined);
        const qsizetype row = ids.indexOf(301);
        return row >= 0
            && joined->viewModel()->remarkOf(joined->viewModel()->shown(
                   joined->collectionView()->model()->itemAt(int(row))->value.value<ChatGroupSummary>()))
            == remark;
    }));
    screenshot(QStringLiteral("groups-tab-remark"));

    // An emptied remark is saved as none: the group's own name is back.
    chats = openMessagesTab();
    ASSERT_TRUE(clickRowUntilConversation(chats, kSwitchesPhotoKey));
    conversation = qobject_cast<ConversationPage *>(router()->currentPage());
    ASSERT_TRUE(conversation);
    page = openGroupSettings();
    ASSERT_TRUE(page);
    model = page->viewModel();
    tapSettingsRow(page, QStringLiteral("chat_group_settings_remark"));
    ASSERT_TRUE(reached([&] { return shownWidget<QLineEdit>(window.get(), QStringLiteral("edit_chat_group_remark_input")); }));
    field = shownWidget<QLineEdit>(window.get(), QStringLiteral("edit_chat_group_remark_input"));
    EXPECT_EQ(field->text(), remark);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    click(shownButtonNamed(window.get(), QStringLiteral("conversation-remark-confirm")));
    ASSERT_TRUE(reached([&] {
        return model->state().preference->conversationRemark.value_or(QString()).isEmpty()
            && model->state().preference->version == version + 2 && !model->state().busy;
    }));
    EXPECT_TRUE(restData(QStringLiteral("/me/chat_groups/301/conversation_preferences"), token)["conversation_remark"].is_null());
    conversation = backToConversation();
    ASSERT_TRUE(conversation);
    ASSERT_TRUE(reached([&] { return conversation->headerTitle() == QStringLiteral("摄影交流群"); }));
}

TEST_F(GroupSwitchesPlatformJourneyTest, TheOwnerTakesPinsAwayFromTheListFromTheMenuAndAllAtOnce)
{
    signInAs(kSecondPhone);
    const QString token = signedInToken(kFirstPhone);
    ConversationPage *page = openConversation(kSwitchesDinnerKey);
    ASSERT_TRUE(page);
    const QString plan = QStringLiteral("那就定了，周六中午十二点，我来订位。");
    const QString wish = QStringLiteral("好呀好呀，我想吃牛肉丸！");
    ASSERT_TRUE(reached([&] { return messageWithText(page, plan) && messageWithText(page, wish); }));
    const QString planId = messageWithText(page, plan)->id;
    const QString wishId = messageWithText(page, wish)->id;

    pinFromMenu(page, plan);
    pinFromMenu(page, wish);
    GroupPinnedMessageBanner *banner = page->pinnedBanner();
    ASSERT_TRUE(reached([&] {
        auto *count = banner->findChild<QLabel *>(QStringLiteral("im_group_message_pin_count"));
        return banner->isVisible() && count && count->isVisible() && count->text() == QStringLiteral("1/2");
    }));
    EXPECT_EQ(serverPins(token).value("items", Json::array()).size(), 2U);

    // The list from the banner's button; a row's close button takes that pin away.
    click(shownButtonNamed(banner, QStringLiteral("im_group_message_pin_list_button")));
    ASSERT_TRUE(reached([&] { return shown<GroupPinnedMessageListSheet>(window.get()) != nullptr; }));
    const std::optional<GroupPinnedMessage> wishPin = page->state().pins().state().pinState->findByProviderMessageId(wishId);
    ASSERT_TRUE(wishPin);
    screenshot(QStringLiteral("group-pin-list"));
    ASSERT_TRUE(reached([&] {
        return shownButtonNamed(window.get(), QStringLiteral("im_group_message_pin_unpin_") + wishPin->id) != nullptr;
    }));
    click(shownButtonNamed(window.get(), QStringLiteral("im_group_message_pin_unpin_") + wishPin->id));
    ASSERT_TRUE(reached([&] { return shownPins(page) == 1 && !page->state().pins().state().unpinningAll; }));
    EXPECT_EQ(toastText(), QStringLiteral("已取消置顶"));
    EXPECT_EQ(logged(QStringLiteral("DELETE"), QStringLiteral("/chat-groups/302/message-pins/") + wishPin->id), 1);
    Json pins = serverPins(token);
    ASSERT_EQ(pins.value("items", Json::array()).size(), 1U) << pins.dump();
    EXPECT_EQ(JsonRead::lenientString(pins["items"].at(0), "provider_message_id"), planId);
    // One pin left: the banner shows it without the count or the list button.
    ASSERT_TRUE(reached([&] {
        return banner->isVisible() && banner->pin().providerMessageId == planId
            && !shownButtonNamed(banner, QStringLiteral("im_group_message_pin_list_button"));
    }));
    screenshot(QStringLiteral("group-pin-one-left"));

    // The message's own menu offers "取消置顶" for the pinned message.
    chooseAction(page, imMessageIdentity(*messageWithText(page, plan)), QStringLiteral("取消置顶"));
    ASSERT_TRUE(reached([&] { return shownPins(page) == 0 && !page->state().pins().state().unpinningAll; }));
    EXPECT_EQ(toastText(), QStringLiteral("已取消置顶"));
    ASSERT_TRUE(reached([&] { return !banner->isVisible(); }));
    EXPECT_TRUE(serverPins(token).value("items", Json::array()).empty());

    // Pinned again, both go at once from the list's header after the question.
    pinFromMenu(page, plan);
    pinFromMenu(page, wish);
    ASSERT_TRUE(reached([&] { return shownButtonNamed(banner, QStringLiteral("im_group_message_pin_list_button")) != nullptr; }));
    click(shownButtonNamed(banner, QStringLiteral("im_group_message_pin_list_button")));
    ASSERT_TRUE(reached([&] { return shownButtonNamed(window.get(), QStringLiteral("im_group_message_pin_unpin_all")) != nullptr; }));
    click(shownButtonNamed(window.get(), QStringLiteral("im_group_message_pin_unpin_all")));
    ASSERT_TRUE(reached([&] { return dialogSaying(QStringLiteral("取消全部置顶？")) != nullptr; }));
    EXPECT_TRUE(dialogSaying(QStringLiteral("将取消当前 2 条置顶消息。")));
    screenshot(QStringLiteral("group-pin-unpin-all-question"));
    click(shownButton(dialogSaying(QStringLiteral("取消全部置顶？")), QStringLiteral("确认取消")));
    ASSERT_TRUE(reached([&] { return shownPins(page) == 0 && !page->state().pins().state().unpinningAll; }));
    EXPECT_EQ(toastText(), QStringLiteral("已取消全部置顶"));
    EXPECT_EQ(logged(QStringLiteral("DELETE"), QStringLiteral("/chat-groups/302/message-pins")), 1);
    EXPECT_TRUE(serverPins(token).value("items", Json::array()).empty());
    ASSERT_TRUE(reached([&] { return !banner->isVisible(); }));
}

TEST_F(GroupSwitchesPlatformJourneyTest, TheOwnerDissolvesTheGroupAndItLeavesTheChatsAndTheGroupsTab)
{
    signInAs(kSecondPhone);
    const QString token = signedInToken(kFirstPhone);
    // The groups tab has loaded the group before.
    ChatGroupCollectionBody *joined = openJoinedGroups();
    ASSERT_TRUE(joined);
    ASSERT_TRUE(joinedGroups(joined).contains(302));

    ASSERT_TRUE(openConversation(kSwitchesDinnerKey));
    ChatGroupSettingsPage *page = openGroupSettings();
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->viewModel()->state().isOwner());
    QAbstractButton *exit = nullptr;
    ASSERT_TRUE(reached([&] { return (exit = shownButtonNamed(page, QStringLiteral("chat_group_settings_exit"))) != nullptr; }));
    EXPECT_EQ(exit->text(), QStringLiteral("解散群聊"));

    // "解散群聊", confirmed: the settings and the conversation close on the chats list, without the group.
    tapSettingsAction(page, QStringLiteral("chat_group_settings_exit"));
    ASSERT_TRUE(reached([&] { return dialogSaying(QStringLiteral("解散后所有成员都将退出，且操作无法恢复。确定解散吗？")) != nullptr; }));
    screenshot(QStringLiteral("group-settings-dissolve-question"));
    click(shownButton(dialogSaying(QStringLiteral("解散群聊")), QStringLiteral("确定")));
    ASSERT_TRUE(reached([&] {
        QWidget *current = router()->currentPage();
        return !qobject_cast<ChatGroupSettingsPage *>(current) && !qobject_cast<ConversationPage *>(current);
    }));
    EXPECT_EQ(logged(QStringLiteral("POST"), QStringLiteral("/chat_groups/302/dissolutions")), 1);
    ChatsTab *chats = openMessagesTab();
    ASSERT_TRUE(reached([&] { return rowOf(chats, kSwitchesDinnerKey) < 0 && rowOf(chats, kSwitchesPhotoKey) >= 0; }));
    screenshot(QStringLiteral("chats-after-dissolve"));

    // The server: a former member's groups no longer hold it.
    const Json mine = restData(QStringLiteral("/me/chat-groups?status=active"), token);
    for (const Json &item : mine.value("items", Json::array()))
        EXPECT_NE(JsonRead::lenientInt(item, "id"), 302) << item.dump();

    // The groups tab lists it no more.
    joined = openJoinedGroups();
    ASSERT_TRUE(joined);
    ASSERT_TRUE(reached([&] { return settled(joined) && !joinedGroups(joined).contains(302) && joinedGroups(joined).contains(301); }));
    screenshot(QStringLiteral("groups-tab-after-dissolve"));

    // The conversation, reached again by its address, says the group is gone.
    (void)router()->push(AppRoutes::groupConversationPath(kDinnerGroupImId, 302, std::nullopt));
    ConversationPage *conversation = nullptr;
    ASSERT_TRUE(reached([&] {
        conversation = qobject_cast<ConversationPage *>(router()->currentPage());
        return conversation && conversation->state().load().state().errorMessage() == QStringLiteral("群聊已解散，无法继续查看或发送消息");
    }));
    screenshot(QStringLiteral("group-conversation-dissolved"));
}

} // namespace
} // namespace e2e
