#include "pages/messages/conversation_page_router_fixture.h"

#include "components/messages/conversation_error.h"
#include "components/messages/conversation_frame_style.h"
#include "components/messages/conversation_header.h"
#include "components/messages/group_input_restriction_banner.h"
#include "components/messages/group_notice_banner.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/messages/message_timeline_view.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/groups/group_access_providers.h"
#include "stores/groups/group_access_store.h"

#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using namespace conversationpageroutertest;

// Why a group member may not type, first match wins; a mute that ended gives no reason.
TEST(ConversationPageFrameTest, GroupInputRestrictionReasons)
{
    const Instant now = Instant::fromMillis(1'741'136'820'000); // 2025-03-05 09:07 in Beijing
    struct Case {
        const char *name;
        QString status;
        QString membership;
        std::optional<Instant> muteUntil;
        std::optional<QString> reason;
    };
    const Case cases[] = {
        { "active member", QStringLiteral("active"), QStringLiteral("active"), std::nullopt, std::nullopt },
        { "dissolved", QStringLiteral("dissolved"), QStringLiteral("active"), std::nullopt,
            QStringLiteral("群聊已解散，无法发送消息") },
        { "any other status", QStringLiteral("archived"), QStringLiteral("active"), std::nullopt,
            QStringLiteral("群聊已停用，无法发送消息") },
        { "status before membership", QStringLiteral("frozen"), QStringLiteral("left"), std::nullopt,
            QStringLiteral("群聊已停用，无法发送消息") },
        { "not a member any more", QStringLiteral("active"), QStringLiteral("left"), std::nullopt,
            QStringLiteral("你已不在该群聊，无法发送消息") },
        { "muted", QStringLiteral("active"), QStringLiteral("active"), now + std::chrono::hours(26),
            QStringLiteral("你已被禁言至 2025-03-06 11:07") },
        { "mute ended a second ago", QStringLiteral("active"), QStringLiteral("active"),
            now - std::chrono::seconds(1), std::nullopt },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        ChatGroupDetail detail;
        detail.status = row.status;
        detail.membershipStatus = row.membership;
        detail.muteUntil = row.muteUntil;
        EXPECT_EQ(ConversationGroupContextHolder::groupInputDisabledReasonFor(detail, now), row.reason);
    }
    EXPECT_EQ(ConversationGroupContextHolder::formatMuteUntil(Instant::fromMillis(1'741'136'820'000)),
        QStringLiteral("2025-03-05 09:07"));
}

// The strip above the composer: the group reason while the record says so, the access-ended text even while the
// record still says "active", and the composer off while either shows.
TEST(ConversationPageFrameTest, TheRestrictionStripFollowsTheGroupRecordAndItsAccess)
{
    ConversationPageRouterFixture f;
    f.createGroup();
    f.sendToGroup(QStringLiteral("大家好"));
    f.startRouter();
    ConversationPage *page = f.open(f.groupLocation());
    ASSERT_NE(page, nullptr);
    auto *strip = page->findChild<GroupInputRestrictionBanner *>();
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(f.isShown(strip));
    EXPECT_TRUE(f.composerEnabled(page));

    page->state().group().update([](ConversationGroupContextState &fields) {
        fields.groupDetail->membershipStatus = QStringLiteral("removed");
    });
    EXPECT_TRUE(f.isShown(strip));
    EXPECT_EQ(strip->text(), QStringLiteral("你已不在该群聊，无法发送消息"));
    EXPECT_FALSE(f.composerEnabled(page));

    page->state().group().update(
        [](ConversationGroupContextState &fields) { fields.groupDetail->membershipStatus = QStringLiteral("active"); });
    EXPECT_FALSE(f.isShown(strip));

    // The group's access ends: the timeline empties, the error view and the strip say why.
    f.container->read(groupAccessProvider.notifier())->end(kGroupId, true);
    drainEvents();
    EXPECT_TRUE(page->state().history().state().messages.isEmpty());
    EXPECT_EQ(page->findChild<ConversationError *>()->message(), QStringLiteral("群聊已解散，无法继续查看或发送消息"));
    EXPECT_TRUE(f.isShown(page->findChild<ConversationError *>()));
    EXPECT_EQ(strip->text(), QStringLiteral("群聊已解散，无法继续查看或发送消息"));
    EXPECT_FALSE(f.composerEnabled(page));
}

// The user id the timeline tells its own messages by is parsed from the session; an id that is not a number is
// absent rather than a failure.
// A wide window keeps the messages and the composer in a column in the middle; the bar spans the window.
TEST(ConversationPageFrameTest, OnAWideWindowTheMessagesAndTheComposerKeepToACentredColumn)
{
    ConversationPageRouterFixture f;
    f.createGroup();
    f.sendToGroup(QStringLiteral("大家好"));
    f.startRouter();
    ConversationPage *page = f.open(f.groupLocation());
    ASSERT_NE(page, nullptr);
    auto *timeline = page->findChild<MessageTimelineView *>();
    auto *header = page->findChild<ConversationHeader *>();
    ASSERT_TRUE(timeline && header);
    const int column = ConversationFrameStyle::standard().contentMaxWidth;
    const auto inPage = [page](const QWidget *widget) { return QRect(widget->mapTo(page, QPoint()), widget->size()); };
    for (const int width : { 390, column, 1440 }) {
        SCOPED_TRACE(width);
        f.router->view()->resize(width, 844);
        runUntil([&] { return page->width() == width && inPage(timeline).width() == std::min(width, column); });
        for (const QWidget *widget : { static_cast<const QWidget *>(timeline), static_cast<const QWidget *>(page->composer()) }) {
            const QRect box = inPage(widget);
            EXPECT_EQ(box.width(), std::min(width, column));
            EXPECT_LE(std::abs(box.left() - (width - box.right() - 1)), 1);
        }
        EXPECT_EQ(header->width(), width);
    }
}

TEST(ConversationPageFrameTest, TheSessionUserIdIsANumberOrAbsent)
{
    struct Case {
        const char *name;
        QString userId;
        std::optional<qint64> parsed;
    };
    const Case cases[] = {
        { "digits", QStringLiteral("1"), 1 },
        { "padded", QStringLiteral(" 42 "), 42 },
        { "letters", QStringLiteral("u-abc"), std::nullopt },
        { "too large", QStringLiteral("99999999999999999999"), std::nullopt },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        ConversationPageRouterFixture f(imconnectiontest::signedInAs(row.userId));
        auto page = f.makePage(ConversationPageArgs { .conversation = ImConversationKey::c2c(QStringLiteral("im-2")) });
        EXPECT_EQ(page->state().context().currentUserId(), row.parsed);
        EXPECT_EQ(page->timeline()->input().currentUserId, row.parsed);
    }
}

// Back pops a pushed conversation, goes to "/messages" when there is nothing to pop or when the group was opened
// to return there, and two quick presses leave once.
TEST(ConversationPageFrameTest, LeavingTheConversation)
{
    ConversationPageRouterFixture f;
    f.createGroup();
    f.startRouter();
    const QString start = f.router->currentLocation();

    ConversationPage *pushed = f.open(QStringLiteral("/conversations/c2c/im-2"));
    ASSERT_NE(pushed, nullptr);
    const QPointer<ConversationPage> first(pushed);
    pushed->header()->backButton()->click();
    pushed->header()->backButton()->click();
    runUntil([&f, &first] { return !first || f.router->currentPage() != first; });
    drainEvents();
    EXPECT_EQ(f.router->currentLocation(), start) << "popped once, back where it was pushed from";

    ConversationPage *returning = f.open(f.groupLocation(GroupConversationReturnTarget::messages));
    ASSERT_NE(returning, nullptr);
    returning->header()->backButton()->click();
    runUntil([&f] { return f.router->currentLocation() == QStringLiteral("/messages"); });

    ConversationPage *alone = f.open(QStringLiteral("/conversations/c2c/im-2"), false);
    ASSERT_NE(alone, nullptr);
    alone->header()->backButton()->click();
    runUntil([&f] { return f.router->currentLocation() == QStringLiteral("/messages"); });
}

// Shared state the page follows: an ended chat empties the timeline and shows why; another account signing in
// leaves nothing of this one's messages behind.
TEST(ConversationPageFrameTest, ReactsToEndedChatsAndAnIdentitySwitch)
{
    ConversationPageRouterFixture f;
    f.sendFromPeer(QStringLiteral("在吗"));
    f.startRouter();
    ConversationPage *page = f.open(QStringLiteral("/conversations/c2c/im-2"));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->state().history().state().messages.size(), 1);

    f.container->read(c2cTerminatedPeersProvider.notifier())->set({ QStringLiteral("im-2") });
    drainEvents();
    EXPECT_TRUE(page->state().history().state().messages.isEmpty());
    EXPECT_EQ(page->findChild<ConversationError *>()->message(), QStringLiteral("该私聊已结束，无法继续查看或发送消息"));
    EXPECT_EQ(page->findChild<GroupInputRestrictionBanner *>()->text(), QStringLiteral("该私聊已结束，无法继续发送消息"));

    // The peer's chat reopens: the page loads again.
    f.container->read(c2cTerminatedPeersProvider.notifier())->set({});
    runUntil(
        [page] { return page->state().history().state().messages.size() == 1 && !page->state().load().state().error; });

    // A session identity change empties the page at once, before the router of the new identity replaces it.
    const QPointer<ConversationPage> guarded(page);
    page->state().handleSessionIdentityChanged(SessionIdentity { 99, QStringLiteral("2") });
    EXPECT_TRUE(page->state().history().state().messages.isEmpty());
    EXPECT_TRUE(page->timeline()->input().messages.isEmpty());
    f.container->read(sessionStoreProvider.notifier())->clear();
    drainEvents();
    EXPECT_TRUE(!guarded || guarded->state().history().state().messages.isEmpty());
}

} // namespace

namespace {

using namespace conversationpageroutertest;

QString shownToast()
{
    NuvoToastMessage *toast = NuvoToast::current();
    return toast ? toast->message() : QString();
}

// The one-to-one details entry waits for the friend list, opens the settings with the friend's id and name,
// and leaves the conversation too when the settings close with true; an unknown friend or an ended chat only
// says why.
TEST(ConversationPageFrameTest, OpensTheChatDetailsOfTheFriend)
{
    ConversationPageRouterFixture f;
    int friendRequests = 0;
    Json friends = Json::array({ Json { { "friend_user_id", 7 }, { "im_user_id", " im-2 " }, { "nickname", "老二" } } });
    f.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/friends"),
        [&friends, &friendRequests](const testsupport::RecordedRequest &) {
            ++friendRequests;
            return FakeResponse::envelope(
                Json { { "items", friends }, { "next_cursor", nullptr }, { "has_more", false } });
        });
    f.startRouter();
    const QString start = f.router->currentLocation();
    ConversationPage *page = f.open(QStringLiteral("/conversations/c2c/im-2"));
    ASSERT_NE(page, nullptr);
    const QPointer<ConversationPage> guarded(page);

    page->header()->actionButton()->click();
    runUntil([&f] { return f.router->currentLocation().startsWith(QStringLiteral("/c2c-conversations/")); });
    EXPECT_GE(friendRequests, 1) << "the friend list was loaded before the settings opened";
    EXPECT_EQ(f.router->currentLocation(), AppRoutes::c2cChatSettingsPath(QStringLiteral("im-2"), 7, QStringLiteral("老二")));
    ASSERT_TRUE(f.router->pop(QVariant(true)));
    runUntil([&f, &start] { return f.router->currentLocation() == start; });
    EXPECT_FALSE(guarded && f.router->currentPage() == guarded.data()) << "the conversation closed with its settings";

    friends = Json::array();
    f.container->invalidate(friendsProvider);
    page = f.open(QStringLiteral("/conversations/c2c/im-2"));
    // The open page follows the friend list (for remarks): its stale copy goes once the reload is in.
    runUntil([&f] {
        const AsyncValue<CursorPage<FriendSummary>> list = f.container->read(friendsProvider);
        return !list.isLoading() && list.hasValue() && list.value().items.isEmpty();
    });
    ASSERT_NE(page, nullptr);
    page->header()->actionButton()->click();
    runUntil([] { return shownToast() == QStringLiteral("暂时无法获取该好友的聊天设置"); });
    EXPECT_EQ(f.router->currentPage(), page);
    runUntil([page] { return !page->state().state().openingPrivateSettings; });

    f.container->read(c2cTerminatedPeersProvider.notifier())->set({ QStringLiteral("im-2") });
    page->header()->actionButton()->click();
    EXPECT_EQ(shownToast(), QStringLiteral("该私聊已结束，无法打开聊天设置"));
    EXPECT_EQ(f.router->currentPage(), page);
}

// A group page without its platform id cannot open the group settings.
TEST(ConversationPageFrameTest, AGroupWithoutItsPlatformIdCannotOpenItsSettings)
{
    ConversationPageRouterFixture f;
    f.createGroup();
    f.startRouter();
    ConversationPage *page = f.open(QStringLiteral("/conversations/group/%1").arg(QString::fromLatin1(QUrl::toPercentEncoding(kGroupId))));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->findChild<ConversationError *>()->message(), QStringLiteral("群聊入口信息不完整，请从社群详情重新进入"));
    page->header()->actionButton()->click();
    EXPECT_EQ(shownToast(), QStringLiteral("群聊入口信息不完整，无法打开设置"));
    EXPECT_EQ(f.router->currentPage(), page);
}

} // namespace
