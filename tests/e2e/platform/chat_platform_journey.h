#pragma once

// Chatting through the running application against the local platform: the user signs in by password, opens the
// "消息" tab and a conversation's row as a user does, and talks to the sample world's accounts over the platform's
// chat service. Another account of the world joins on a chat client of its own (the same socket client the app
// uses), signed in over the platform's REST API.
#include "components/friends/message_create_menu.h"
#include "components/messages/c2c_read_receipt_label.h"
#include "components/messages/conversation_composer.h"
#include "components/messages/conversation_composer_input.h"
#include "components/messages/message_timeline_delegate.h"
#include "components/messages/message_timeline_model.h"
#include "components/messages/message_timeline_view.h"
#include "components/mine/mine_setting_row.h"
#include "components/mine/mine_setting_switch_row.h"
#include "main/app_provider_scope.h"
#include "models/im/im_message_merge.h"
#include "pages/messages/chats_list_model.h"
#include "pages/messages/chats_list_view.h"
#include "pages/messages/chats_tab.h"
#include "pages/messages/conversation_page.h"
#include "pages/messages/member_picker_page.h"
#include "pages/messages/messages_page.h"
#include "pages/messages/notification_center_page.h"
#include "platform/im/remote_im_sdk.h"
#include "platform/im/remote_im_test_support.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "utils/json_read.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_load_holder.h"
#include "viewmodels/messages/c2c_read_state.h"
#include "viewmodels/messages/conversation_page_state.h"
#include "viewmodels/messages/conversation_receipts_holder.h"
#include "viewmodels/messages/member_picker_holder.h"

#include "e2e/platform/member_picker_rows.h"
#include "e2e/platform/platform_journey.h"
#include "support/input_method_typing.h"
#include "support/reached.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QUuid>

namespace e2e {

using testsupport::reached;
using testsupport::typeWithInputMethod;

// The sample world's chat users: 林小雨 (10001), 陈一舟 (10002) and 漫漫 (10003), who answers every C2C text.
inline const QString kXiaoyuImId = QStringLiteral("u10001");
inline const QString kYizhouImId = QStringLiteral("u10002");
inline const QString kManmanImId = QStringLiteral("u10003");
inline const QString kDinnerGroupImId = QStringLiteral("@TGS#302");
// What a chat step may take: the other side's client, the service and the answering account in between.
inline constexpr auto kChatStep = 20s;

// A sample account on a chat client of its own.
struct PlatformChatPeer {
    RemoteImRecorder recorder; // outlives the client that points at it
    std::unique_ptr<RemoteImSdk> sdk;
    QString accessToken;

    // The peer's text to a C2C user or a group; the message as the service stored it.
    ImSdkMessage send(const QString &text, const QString &receiver, const QString &groupId = {})
    {
        ImSdkSendParams params;
        params.message = testsupport::runTask(sdk->createTextMessage(text)).data.message;
        params.receiver = receiver;
        params.groupId = groupId;
        const auto sent = testsupport::runTask(sdk->sendMessage(params, {}));
        EXPECT_EQ(sent.code, 0) << text.toStdString();
        return sent.data;
    }

    [[nodiscard]] bool heardText(const QString &text) const
    {
        return std::any_of(recorder.received.cbegin(), recorder.received.cend(),
            [&](const ImSdkMessage &message) { return message.textElem && message.textElem->text == text; });
    }
};

class ChatPlatformJourneyTest : public PlatformJourneyTest {
protected:
    // Screenshots at the phone's width and at 1440, as high as the window signInAs() makes.
    ChatPlatformJourneyTest() { shotSizes = { QSize(440, 800), QSize(1440, 800) }; }

    void TearDown() override
    {
        peers.clear();
        PlatformJourneyTest::TearDown();
    }

    // Through consent, the intro guide and the password sign-in to the home tab, in a window of a phone's width.
    void signInAs(const QString &phone)
    {
        start();
        window->resize(440, 800);
        signInToHome(phone, kSamplePassword);
    }

    [[nodiscard]] ProviderContainer &container() const { return shown<AppProviderScope>(window.get())->container(); }
    [[nodiscard]] std::shared_ptr<AppRouter> router() const { return container().read(routerRefProvider); }

    // The account with this phone signed in over REST, logged in to the chat service on a client of its own (which
    // logs out a socket logged in as that account before).
    PlatformChatPeer &joinAs(const QString &phone)
    {
        auto peer = std::make_unique<PlatformChatPeer>();
        peer->accessToken = signedInToken(phone);
        const Json ticket = JsonRead::lenientObject(
            platformRequest("POST", QStringLiteral("/api/v1/im/session"), nullptr, peer->accessToken), "data");
        peer->sdk = std::make_unique<RemoteImSdk>(QUrl(platform.chatEndpoint()));
        remoteImAttach(*peer->sdk, peer->recorder, JsonRead::lenientInt(ticket, "sdk_app_id"));
        const auto login = testsupport::runTask(peer->sdk->login(
            JsonRead::lenientString(ticket, "im_user_id"), JsonRead::lenientString(ticket, "user_sig")));
        EXPECT_EQ(login.code, 0) << ticket.dump();
        peers.push_back(std::move(peer));
        return *peers.back();
    }

    // The shell's "消息" tab with its chats list.
    ChatsTab *openMessagesTab()
    {
        openPrimaryTab(QStringLiteral("消息"));
        waitFor([&] { return shown<MessagesPage>(window.get()) && shown<MessagesPage>(window.get())->chatsTab(); });
        return shown<MessagesPage>(window.get())->chatsTab();
    }

    // The chats list's row of the conversation ("c2c:u10002", "group:@TGS#302"); -1 while there is none.
    [[nodiscard]] static int rowOf(ChatsTab *chats, const QString &key)
    {
        for (int row = 0; row < chats->model().rowCount(); ++row) {
            if (chats->model().index(row).data(ChatsListModel::KeyRole).toString() == key)
                return row;
        }
        return -1;
    }

    static void clickRow(ChatsTab *chats, int row)
    {
        ChatsListView *list = chats->listView();
        const QRect rect = list->visualRect(chats->model().index(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Clicks the conversation's row until its page is on screen. A click within the double-tap guard's interval
    // of the last push is absorbed (on a quick machine the journey gets back to the list that soon), so it is
    // clicked again, but only once the list is still on screen a while later (a push of a loaded app may take
    // longer than the guard's interval, and a second click then would push the page twice).
    [[nodiscard]] bool clickRowUntilConversation(ChatsTab *chats, const QString &key) const
    {
        QElapsedTimer sinceClick;
        return reached([&] {
            if (qobject_cast<ConversationPage *>(router()->currentPage()))
                return true;
            const int row = rowOf(chats, key);
            if (row >= 0 && chats->isVisible() && (!sinceClick.isValid() || sinceClick.hasExpired(3000))) {
                clickRow(chats, row);
                sinceClick.start();
            }
            return false;
        });
    }

    // From the chats list, a click on the system messages' row; the notification center once it lists more than
    // `moreThan` notifications, or null.
    NotificationCenterPage *openNotificationCenter(ChatsTab *chats, int moreThan = 0)
    {
        int systemRow = -1;
        const bool listed = reached([&] {
            for (int row = 0; row < chats->model().rowCount(); ++row) {
                if (chats->model().kindAt(row) == ChatsListModel::Kind::system)
                    systemRow = row;
            }
            return systemRow >= 0;
        });
        if (!listed)
            return nullptr;
        clickRow(chats, systemRow);
        NotificationCenterPage *center = nullptr;
        const bool loaded = reached([&] {
            center = shown<NotificationCenterPage>(window.get());
            return center && center->listView()->model() && center->listView()->model()->rowCount() > moreThan;
        });
        return loaded ? center : nullptr;
    }

    // From the "消息" tab, a click on the conversation's row; the conversation page once it loaded.
    ConversationPage *openConversation(const QString &key)
    {
        ChatsTab *chats = openMessagesTab();
        if (!reached([&] { return rowOf(chats, key) >= 0; }))
            return nullptr;
        if (!clickRowUntilConversation(chats, key))
            return nullptr;
        auto *page = qobject_cast<ConversationPage *>(router()->currentPage());
        return reached([page] { return !page->state().load().state().loading; }) ? page : nullptr;
    }

    // Types as a keyboard with an input method does, then Enter sends.
    static void typeAndSend(ConversationPage *page, const QString &text)
    {
        QWidget *input = page->composer()->input();
        typeWithInputMethod(input, text);
        QTest::keyClick(input, Qt::Key_Return);
    }

    // The shown widget of that name (and type) anywhere in the application: pages, sheets and dialogs.
    template<typename W = QWidget> [[nodiscard]] static W *shownAnywhere(const QString &name)
    {
        for (QWidget *widget : QApplication::allWidgets()) {
            if (widget->objectName() == name && widget->isVisible())
                if (auto *typed = qobject_cast<W *>(widget))
                    return typed;
        }
        return nullptr;
    }

    // The shown widget of that name and type below root.
    template<class W> [[nodiscard]] static W *shownWidget(QWidget *root, const QString &name)
    {
        for (W *widget : root->findChildren<W *>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // Taps the shown, enabled widget of that name until the condition holds; a tap the double-tap guard absorbed
    // right after a push is tapped again, but no sooner than 3 s after the last one.
    [[nodiscard]] bool tapShownUntil(const QString &name, const std::function<bool()> &condition)
    {
        QElapsedTimer sinceTap;
        return reached([&] {
            if (condition())
                return true;
            QWidget *target = shownAnywhere(name);
            if (target && target->isEnabled() && (!sinceTap.isValid() || sinceTap.hasExpired(3000))) {
                QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
                sinceTap.start();
            }
            return false;
        });
    }

    // A settings row of that name below root, tapped once it takes a tap (the rows are drawn again after every
    // change).
    void tapSettingsRow(QWidget *root, const QString &key)
    {
        ASSERT_TRUE(reached([&] {
            MineSettingRow *row = shownWidget<MineSettingRow>(root, key);
            return row && row->isTappable();
        })) << key.toStdString();
        MineSettingRow *row = shownWidget<MineSettingRow>(root, key);
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
    }

    // A switch row of that name below root, flipped once it takes input.
    void flipSettingsSwitch(QWidget *root, const QString &key)
    {
        ASSERT_TRUE(reached([&] {
            MineSettingSwitchRow *row = shownWidget<MineSettingSwitchRow>(root, key);
            return row && row->isToggleEnabled();
        })) << key.toStdString();
        MineSettingRow *row = shownWidget<MineSettingSwitchRow>(root, key)->row();
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
    }

    // Through the "+" of the messages tab and its "发起群聊" entry: the member picker over the user's friends.
    MemberPickerPage *openCreateGroupPage()
    {
        openMessagesTab();
        MessageCreateMenu *menu = nullptr;
        EXPECT_TRUE(reached([&] { return (menu = shown<MessageCreateMenu>(window.get())) != nullptr; }));
        EXPECT_TRUE(reached([&] {
            MessagesPage *messages = shown<MessagesPage>(window.get());
            return messages && messages->mapTo(window.get(), QPoint()).x() == 0;
        }));
        if (!menu)
            return nullptr;
        MemberPickerPage *page = nullptr;
        // A tap inside the double-tap guard of the tab's own push is absorbed: open the menu again until it shows.
        EXPECT_TRUE(reached([&] {
            if ((page = memberPickerNamed(router()->currentPage(), QStringLiteral("create_chat_group_page"))))
                return true;
            if (QAbstractButton *entry = shownButtonNamed(window.get(), QStringLiteral("message_create_action_createGroup")))
                QTest::mouseClick(entry, Qt::LeftButton, Qt::NoModifier, entry->rect().center());
            else
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->rect().center());
            testsupport::runUntilIdle();
            return false;
        }));
        return page;
    }

    // Ticks the friend's row of a picker, once it is listed and takes taps.
    void pickFriend(MemberPickerPage *picker, qint64 userId)
    {
        ASSERT_TRUE(reached([&] {
            return picker->rowOf(userId) >= 0 && picker->list()->listView()->isEnabled()
                && picker->holder()->picksEnabled();
        })) << userId;
        ASSERT_TRUE(clickMemberPickerRow(picker, userId)) << userId;
        ASSERT_TRUE(reached([&] { return picker->rowOf(userId) >= 0 && picker->holder()->isSelected(userId); })) << userId;
    }

    // The newest loaded message with this text; null when there is none.
    [[nodiscard]] static const ImMessage *messageWithText(ConversationPage *page, const QString &text)
    {
        const QList<ImMessage> &messages = page->state().history().state().messages;
        for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
            if (it->text == text)
                return &*it;
        }
        return nullptr;
    }

    // A sent (not local) copy of the text in the timeline.
    [[nodiscard]] static bool showsSent(ConversationPage *page, const QString &text)
    {
        const ImMessage *message = messageWithText(page, text);
        return message && message->deliveryState == ImMessageDeliveryState::Sent && !message->id.startsWith(u"local-");
    }

    // The user's C2C message with this text is labelled "已读": by its own mark or by the peer's latest read time.
    [[nodiscard]] static bool showsPeerRead(ConversationPage *page, const QString &text)
    {
        const ImMessage *message = messageWithText(page, text);
        return message
            && C2cReadReceiptLabel::status(*message, page->state().receipts().peerReadState().readAt())
            == C2cReadReceiptLabel::Status::Read;
    }

    // The message's row layout in the page's timeline as it is shown now.
    [[nodiscard]] static const MessageRowLayout *rowLayout(ConversationPage *page, const QString &identity)
    {
        MessageTimelineView *timeline = page->timeline();
        const QModelIndex index = timeline->timelineModel()->index(timeline->timelineModel()->rowOfIdentity(identity));
        if (!index.isValid())
            return nullptr;
        return timeline->timelineDelegate()->layoutFor(index, timeline->visualRect(index).width());
    }

    // The centre of a region of a row, in the timeline's viewport.
    [[nodiscard]] static QPoint pointIn(ConversationPage *page, const QString &identity, QRect MessageRowLayout::*region)
    {
        MessageTimelineView *timeline = page->timeline();
        const QModelIndex index = timeline->timelineModel()->index(timeline->timelineModel()->rowOfIdentity(identity));
        return (rowLayout(page, identity)->*region).center() + timeline->visualRect(index).topLeft();
    }

    // A right click on the message's bubble, then a click on the menu's action with this label.
    void chooseAction(ConversationPage *page, const QString &identity, const QString &label)
    {
        page->timeline()->scrollToIdentity(identity);
        const QPoint at = pointIn(page, identity, &MessageRowLayout::bubble);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, page->timeline()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(page->timeline()->viewport(), &menu);
        ASSERT_TRUE(reached([&] { return shownButton(window.get(), label) != nullptr; })) << label.toStdString();
        click(shownButton(window.get(), label));
    }

    std::vector<std::unique_ptr<PlatformChatPeer>> peers;
};

} // namespace e2e
