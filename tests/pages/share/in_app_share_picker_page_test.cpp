/*
 * Exercises the page that shares a link to a chat or friend, from listing recipients to the
 * outcome of a confirmed send. Conversations, friends and group summaries are fixed overrides, and
 * the real sender runs on scripted operations, so a test decides through one delivery function how
 * a message ends. Selecting a recipient starts a task that waits on a confirmation dialog; the
 * test finishes that dialog, or clears the session, and then runs the task to its end. The
 * sender's time limit runs on a fake clock, so no test has to wait for it.
 */
#include "pages/share/in_app_share_picker_page.h"

#include "api/chat/chat_group_repository_providers.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "async/completer.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/share/share_recipient_list.h"
#include "components/share/share_recipient_list_model.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "services/share/in_app_share_providers.h"
#include "services/share/in_app_share_sender.h"
#include "stores/friends/visible_friends_provider.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"
#include "viewmodels/share/in_app_share_picker_view_model.h"
#include "viewmodels/share/share_recipient_providers.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

ImConversation shareConversation(ImConversationKey key, const QString &title)
{
    ImConversation conversation;
    conversation.key = std::move(key);
    conversation.title = title;
    return conversation;
}

FriendSummary shareFriendSummary(qint64 id, const QString &imUserId, const QString &nickname, const QString &coboId)
{
    FriendSummary summary;
    summary.userId = id;
    summary.imUserId = imUserId;
    summary.nickname = nickname;
    summary.coboId = coboId;
    return summary;
}

// Any status other than the default has to be passed in; "left" makes a group that is listed but
// cannot be chosen.
ChatGroupSummary shareGroupSummary(qint64 id, const QString &name, const QString &myStatus = QStringLiteral("active"))
{
    ChatGroupSummary summary;
    summary.id = id;
    summary.name = name;
    summary.myStatus = myStatus;
    return summary;
}

// The picker over fixed chats and friends, a scripted sender and a signed-in session.
struct SharePickerFixture {
    testsupport::FakeClock clock; // the sender's time limit
    testsupport::NetworkClientFixture net;
    // Must be set before anything is sent: calling an empty std::function throws. It is called
    // once per send and decides how that send ends.
    std::function<QCoro::Task<ImMessage>()> delivery;
    QStringList sentTo;
    std::unique_ptr<ProviderContainer> container;
    QWidget host;

    SharePickerFixture()
    {
        CursorPage<FriendSummary> friends;
        // The second friend has only a blank as chat id and so cannot be written to. The friend
        // list is expected to hold Bob alone.
        friends.items = { shareFriendSummary(8, QStringLiteral("im-bob"), QStringLiteral("Bob"), QStringLiteral("CoBo_Bob")),
            shareFriendSummary(9, QStringLiteral(" "), QStringLiteral("无聊天号"), QString()) };
        // Keyed by the group's conversation id. These names replace the conversation titles "g1"
        // and "g2" in the list.
        QHash<QString, ChatGroupSummary> groups {
            { QStringLiteral("@g1"), shareGroupSummary(12, QStringLiteral("读书会")) },
            { QStringLiteral("@g2"), shareGroupSummary(13, QStringLiteral("已退出"), QStringLiteral("left")) },
        };
        InAppShareSender::Operations operations;
        operations.ensureConnected = []() -> QCoro::Task<void> { co_return; };
        operations.canSendTo = [](QString) -> QCoro::Task<bool> { co_return true; };
        operations.readReceiptsEnabled = [](qint64, QString) -> QCoro::Task<bool> { co_return false; };
        operations.recordReadReceipts = [](QString, bool) {};
        operations.sendTrackedText = [this](ImConversationKey key, QString, ImMediaSendUpdateCallback onUpdate,
                                         ImSendOptions) -> QCoro::Task<ImMessage> {
            // Recorded before the delivery is awaited, so a test can tell that a send has started
            // while its answer is still open.
            sentTo << key.value();
            onUpdate(ImMediaSendUpdate { QStringLiteral("local"), std::nullopt });
            auto answering = delivery();
            co_return co_await std::move(answering);
        };
        auto sender = std::make_shared<InAppShareSender>(std::move(operations), InAppShareSender::kSendLimit, clock);
        // The lists are supplied as finished data, so they are there without a request. The last
        // conversation has a blank id and must not show up among the chats.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(net.client()),
            displayedImConversationsProvider.overrideWithValue(AsyncValue<ImConversationList>::data({
                shareConversation(ImConversationKey::c2c(QStringLiteral("im-carol")), QStringLiteral("Carol")),
                shareConversation(ImConversationKey::group(QStringLiteral("@g1")), QStringLiteral("g1")),
                shareConversation(ImConversationKey::group(QStringLiteral("@g2")), QStringLiteral("g2")),
                shareConversation(ImConversationKey::c2c(QStringLiteral("  ")), QStringLiteral("空")),
            })),
            visibleFriendsProvider.overrideWithValue(AsyncValue<CursorPage<FriendSummary>>::data(friends)),
            chatGroupConversationProfilesProvider.overrideWithValue(groups),
            inAppShareSenderProvider.overrideWithValue(sender),
        });
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a77"), QStringLiteral("entry_home"), QStringLiteral("r"),
                { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("77") });
        testsupport::drainEvents();
        host.resize(390, 844);
        host.show();
    }

    // Lets pending work run while all members still exist. The host is the last member and
    // therefore destroyed first, taking remaining pages with it before the container their view
    // models use.
    ~SharePickerFixture()
    {
        host.hide();
        testsupport::drainEvents();
    }

    // The page becomes a child of the host. One that does not close by itself lives on until the
    // test deletes it or the host goes.
    InAppSharePickerPage *open(bool restricted = false)
    {
        ShareLink link;
        link.shareUrl = QStringLiteral("https://m.example/s/abc");
        link.presentation.title = QStringLiteral("好文推荐");
        link.presentation.summary = QStringLiteral("一段摘要");
        if (restricted)
            link.disclosureMode = ShareLink::kRestrictedPlaceholder;
        auto *page = new InAppSharePickerPage(std::make_unique<InAppSharePickerViewModel>(*container, link), &host);
        page->resize(host.size());
        page->show();
        testsupport::drainEvents();
        return page;
    }

    static QStringList names(ShareRecipientList *list)
    {
        QStringList out;
        for (const ShareRecipientRow &row : list->model()->rows())
            out << row.name;
        return out;
    }
};

ImMessage shareDelivered(ImMessageDeliveryState state)
{
    ImMessage message;
    message.deliveryState = state;
    return message;
}

TEST(InAppSharePickerPageTest, ListsChatsAndFriendsAndSearchesThem)
{
    SharePickerFixture f;
    InAppSharePickerPage *page = f.open();
    EXPECT_EQ(SharePickerFixture::names(page->chatList()),
        (QStringList { QStringLiteral("Carol"), QStringLiteral("读书会"), QStringLiteral("已退出") }));
    const QList<ShareRecipientRow> &chats = page->chatList()->model()->rows();
    // The group that was left keeps its row and name but carries an invalid recipient, which is
    // what blocks choosing it.
    EXPECT_TRUE(chats.at(1).recipient.isValid());
    EXPECT_FALSE(chats.at(2).recipient.isValid());
    EXPECT_EQ(SharePickerFixture::names(page->friendList()), QStringList { QStringLiteral("Bob") });

    // Matches only if the blanks are trimmed, case is ignored and the CoBo id "CoBo_Bob" is
    // searched, as the nickname "Bob" does not contain the text. No chat matches, so that list
    // shows its empty message.
    page->searchField()->setText(QStringLiteral("  cobo_bob "));
    EXPECT_EQ(SharePickerFixture::names(page->friendList()), QStringList { QStringLiteral("Bob") });
    EXPECT_EQ(page->chatList()->stateLabel()->text(), QStringLiteral("没有找到匹配的聊天或好友"));

    // A group without a usable summary cannot be chosen.
    page->searchField()->clear();
    page->chatList()->activate(2);
    testsupport::drainEvents();
    EXPECT_FALSE(page->confirming());
}

TEST(InAppSharePickerPageTest, ConfirmedSendsEndSentFailedOrUnknown)
{
    SharePickerFixture f;
    // Answers only once every case has been checked: well past the sender's time limit, which the fake clock
    // passes while the send waits.
    Completer<void> late;
    const struct {
        const char *name;
        std::function<QCoro::Task<ImMessage>()> delivery;
        bool closes;
        bool unknownView;
        QString toast;
    } cases[] = {
        { "sent",
            [] { return []() -> QCoro::Task<ImMessage> { co_return shareDelivered(ImMessageDeliveryState::Sent); }(); },
            true, false, QStringLiteral("已发送") },
        { "failed",
            [] {
                return []() -> QCoro::Task<ImMessage> { co_return shareDelivered(ImMessageDeliveryState::Failed); }();
            },
            false, false, QStringLiteral("消息未发送，请稍后重试") },
        { "past the time limit",
            [late] {
                // The gate is a parameter, not a capture: the inner lambda is a temporary that is
                // gone once the call returns, while parameters stay in the coroutine's frame. Its
                // copy must share state with "late", whose completion ends the wait.
                return [](Completer<void> gate) -> QCoro::Task<ImMessage> {
                    auto answered = gate.future();
                    co_await std::move(answered);
                    co_return shareDelivered(ImMessageDeliveryState::Sent);
                }(late);
            },
            false, true, QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        f.delivery = c.delivery;
        f.sentTo.clear();
        QPointer<InAppSharePickerPage> page = f.open();
        // Stays suspended on the confirmation dialog, so the checks below run in the middle of the
        // selection. Row 1 is the usable group.
        auto selecting = page->select(page->chatList()->model()->rows().at(1).recipient);
        testsupport::runUntil([&] { return page->confirmation() != nullptr; });
        EXPECT_TRUE(page->chatList()->listView()->isEnabled() == false);
        auto *recipient = page->confirmation()->findChild<QLabel *>(QStringLiteral("share-confirm-recipient"));
        ASSERT_NE(recipient, nullptr);
        EXPECT_EQ(recipient->text(), QStringLiteral("发送给：读书会"));
        EXPECT_EQ(page->confirmation()->findChild<QLabel *>(QStringLiteral("share-confirm-detail"))->text(),
            QStringLiteral("一段摘要"));
        page->confirmation()->finishWith(NuvoAlertDialog::kConfirmed);
        // The clock moves only after the send has begun. Advanced earlier, the jump would fall
        // before the time limit started to count.
        if (c.unknownView) {
            testsupport::runUntil([&] { return !f.sentTo.isEmpty(); });
            f.clock.advance(InAppShareSender::kSendLimit);
        }
        testsupport::runTask(std::move(selecting));
        testsupport::drainEvents();
        EXPECT_EQ(f.sentTo, QStringList { QStringLiteral("group:@g1") });
        // Only a sent message closes the page. A failed one keeps it open with a toast, and one
        // past the limit shows the unknown view without a toast.
        EXPECT_EQ(page.isNull(), c.closes);
        if (!c.toast.isEmpty()) {
            ASSERT_NE(NuvoToast::current(), nullptr);
            EXPECT_EQ(NuvoToast::current()->message(), c.toast);
        }
        if (page) {
            EXPECT_EQ(page->unknownView()->isVisibleTo(page), c.unknownView);
            EXPECT_FALSE(page->sending());
            // Removed by hand, since otherwise the next round's page would be stacked on this one
            // in the same host.
            delete page.data();
        }
        testsupport::runUntilIdle();
    }
    // Lets the send that is still waiting finish while the fixture and its container are alive.
    late.complete();
    testsupport::runUntilIdle();
}

TEST(InAppSharePickerPageTest, SigningOutCancelsAnOpenConfirmationAndARestrictedLinkHidesItsSummary)
{
    SharePickerFixture f;
    // Would report success if it were called, so the empty sentTo at the end shows that no send
    // was started.
    f.delivery = [] { return []() -> QCoro::Task<ImMessage> { co_return shareDelivered(ImMessageDeliveryState::Sent); }(); };
    QPointer<InAppSharePickerPage> page = f.open(true);
    auto selecting = page->select(page->friendList()->model()->rows().at(0).recipient);
    testsupport::runUntil([&] { return page->confirmation() != nullptr; });
    // A restricted link must show this fixed notice in place of its summary "一段摘要".
    EXPECT_EQ(page->confirmation()->findChild<QLabel *>(QStringLiteral("share-confirm-detail"))->text(),
        QStringLiteral("对方打开后仍需符合内容访问条件"));
    // Nobody answers the dialog: clearing the session has to end the selection by itself, or the
    // task run next would never finish. The page stays open and explains why it can no longer be
    // used.
    f.container->read(sessionStoreProvider.notifier())->clear();
    testsupport::runTask(std::move(selecting));
    EXPECT_TRUE(f.sentTo.isEmpty());
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->notCurrentLabel()->isVisibleTo(page));
    EXPECT_EQ(page->notCurrentLabel()->text(), QStringLiteral("登录状态已变化，请返回重试"));
}

} // namespace
