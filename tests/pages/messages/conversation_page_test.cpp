/*
 * Drives the conversation page from routing to display and checks what it shows for one-to-one
 * chats, groups, failed loads and a missing session. The tests share a fixture that seeds messages
 * before the router starts, opens a location as a page and waits for its load to settle.
 * Assertions then read the page from two sides: its load and history state, and the header,
 * timeline, composer, notice and error widgets built from them. Parsing of route inputs is tested
 * on its own, without a page.
 */
#include "pages/messages/conversation_page_router_fixture.h"

#include "components/messages/conversation_composer.h"
#include "components/messages/conversation_error.h"
#include "components/messages/conversation_header.h"
#include "components/messages/group_input_restriction_banner.h"
#include "components/messages/group_notice_banner.h"
#include "components/messages/message_timeline_view.h"
#include "models/im/im_client_exception.h"
#include "stores/groups/group_access_providers.h"
#include "stores/groups/group_access_store.h"
#include "viewmodels/messages/conversation_capture_holder.h"
#include "viewmodels/messages/conversation_group_context_holder.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_load_holder.h"
#include "viewmodels/messages/conversation_media_holder.h"
#include "viewmodels/messages/conversation_message_actions_holder.h"
#include "viewmodels/messages/conversation_page_context.h"
#include "viewmodels/messages/conversation_page_state.h"
#include "viewmodels/messages/conversation_pins_holder.h"
#include "viewmodels/messages/conversation_recall_holder.h"
#include "viewmodels/messages/conversation_receipts_holder.h"
#include "viewmodels/messages/conversation_sender_profiles_holder.h"
#include "viewmodels/messages/conversation_sending_holder.h"
#include "viewmodels/messages/conversation_voice_holder.h"

#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace conversationpageroutertest;

// im-1 opens its chat with im-2 and a group through the router: each page shows the newest 30 messages, the
// loaded title and an enabled composer; the group page carries its notice above the timeline.
TEST(ConversationPageTest, OpensOneToOneAndGroupConversationsThroughTheRouter)
{
    // Messages and the group are set up before startRouter, so the history already exists when
    // each page first loads.
    ConversationPageRouterFixture f;
    // Sends 35 messages numbered 0 to 34, five more than a page shows, so a count of 30 proves the
    // limit and not just the size of the chat.
    for (int i = 0; i < 35; ++i)
        f.sendFromPeer(QStringLiteral("第%1条").arg(i));
    f.createGroup();
    // 32 group messages also pass the limit of 30, so the group timeline is checked against the
    // same cap.
    for (int i = 0; i < 32; ++i)
        f.sendToGroup(QStringLiteral("群消息%1").arg(i));
    f.startRouter();

    ConversationPage *c2c = f.open(QStringLiteral("/conversations/c2c/im-2"));
    ASSERT_NE(c2c, nullptr);
    // The streamed error text is evaluated only when the assertion fails, so errorMessage() is
    // dereferenced only when an error is set.
    ASSERT_FALSE(c2c->state().load().state().error) << c2c->state().load().state().errorMessage()->toStdString();
    EXPECT_EQ(c2c->timeline()->input().messages.size(), 30);
    // The history list ends with the newest message: counting from 0, the 35th one sent is 第34条.
    // Keeping the oldest 30 would end at 第29条 instead.
    EXPECT_EQ(c2c->state().history().state().messages.last().text, QStringLiteral("第34条"));
    EXPECT_EQ(c2c->header()->title(), QStringLiteral("二号"));
    EXPECT_EQ(c2c->header()->actionButton()->toolTip(), QStringLiteral("聊天详情"));
    EXPECT_FALSE(f.isShown(c2c->findChild<GroupNoticeBanner *>()));
    EXPECT_TRUE(f.composerEnabled(c2c));

    // The one-to-one page is not read again after this second navigation, so nothing below depends
    // on whether it is still alive.
    ConversationPage *group = f.open(f.groupLocation());
    ASSERT_NE(group, nullptr);
    ASSERT_FALSE(group->state().load().state().error) << group->state().load().state().errorMessage()->toStdString();
    EXPECT_EQ(group->timeline()->input().messages.size(), 30);
    EXPECT_EQ(group->header()->title(), QStringLiteral("周末读书会"));
    EXPECT_EQ(group->header()->actionButton()->toolTip(), QStringLiteral("群聊设置"));
    EXPECT_EQ(group->header()->status(), QString()) << "groups have no status line";
    auto *notice = group->findChild<GroupNoticeBanner *>();
    // This must be an ASSERT, because the next line dereferences the notice.
    ASSERT_TRUE(f.isShown(notice));
    EXPECT_EQ(notice->text(), QStringLiteral("最新公告: 周六下午三点见"));
    EXPECT_TRUE(f.composerEnabled(group));
}

// The route's inputs: the kind, the ids and the group-only query values.
TEST(ConversationPageTest, ReadsItsInputsFromTheRoute)
{
    struct Case {
        const char *name;
        QString location;
        ImConversationKind kind;
        QString targetId;
        // nullopt means the route gave no usable group id, which differs from carrying a value
        // such as 0.
        std::optional<qint64> chatGroupId;
        bool returnsToMessages;
    };
    // The rejected ids cover both ways to fail: 0 is a number but below 1, and 4x must be refused
    // whole and not read as 4. The c2c row repeats the query of the first row, so the kind alone
    // explains why 42 and the return target are dropped.
    const Case cases[] = {
        { "group with every input", QStringLiteral("/conversations/group/@TGS?chat_group_id=42&return_to=messages"),
            ImConversationKind::Group, QStringLiteral("@TGS"), 42, true },
        { "group id below 1", QStringLiteral("/conversations/group/g?chat_group_id=0"), ImConversationKind::Group,
            QStringLiteral("g"), std::nullopt, false },
        { "group id not a number", QStringLiteral("/conversations/group/g?chat_group_id=4x"), ImConversationKind::Group,
            QStringLiteral("g"), std::nullopt, false },
        { "c2c ignores group inputs", QStringLiteral("/conversations/c2c/im-2?chat_group_id=42&return_to=messages"),
            ImConversationKind::C2c, QStringLiteral("im-2"), std::nullopt, false },
        { "any other kind is c2c", QStringLiteral("/conversations/weird/im-2"), ImConversationKind::C2c,
            QStringLiteral("im-2"), std::nullopt, false },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        RouteState state = RouteState::fromLocation(row.location);
        // The leading slash makes the first segment empty: /conversations/group/@TGS splits into
        // "", conversations, group and @TGS, which puts the kind at index 2 and the id at 3.
        const QStringList segments = state.path.split(u'/');
        // No router matches the location in this test, so the path parameters that argsFrom reads
        // are filled in by hand.
        state.pathParameters.insert(QStringLiteral("conversation_kind"), segments.value(2));
        state.pathParameters.insert(QStringLiteral("conversation_id"), segments.value(3));
        const ConversationPageArgs args = ConversationPage::argsFrom(state);
        EXPECT_EQ(args.conversation.kind, row.kind);
        EXPECT_EQ(args.conversation.targetId, row.targetId);
        EXPECT_EQ(args.chatGroupId, row.chatGroupId);
        // Only the presence of a return target is compared, not where it leads.
        EXPECT_EQ(args.returnTarget.has_value(), row.returnsToMessages);
    }
}

// The error view replaces the timeline: a chat failure shows its own text, anything else the service text, and
// "重试连接" runs the load again.
TEST(ConversationPageTest, TheErrorViewShowsTheFailureAndRetries)
{
    ConversationPageRouterFixture f;
    f.sendFromPeer(QStringLiteral("在吗"));
    f.startRouter();
    // The page first loads successfully, so the errors below replace a timeline that was already
    // there.
    ConversationPage *page = f.open(QStringLiteral("/conversations/c2c/im-2"));
    ASSERT_NE(page, nullptr);
    auto *error = page->findChild<ConversationError *>();
    ASSERT_NE(error, nullptr);

    struct Case {
        const char *name;
        std::exception_ptr failure;
        QString shown;
    };
    // The second row carries the text "socket", which must not reach the user: an exception of
    // another type is shown as the general service text.
    const Case cases[] = {
        { "chat failure",
            std::make_exception_ptr(ImClientException(
                QStringLiteral("聊天连接尚未恢复，请稍后重试"), std::nullopt, ImFailureKind::Transient)),
            QStringLiteral("聊天连接尚未恢复，请稍后重试") },
        { "any other failure", std::make_exception_ptr(std::runtime_error("socket")),
            QStringLiteral("聊天服务连接失败，请稍后重试") },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // The failure is written straight into the load state, with no real request failing. The
        // checks follow without running the event loop, so the page has to redraw within update().
        page->state().load().update([&row](ConversationLoadState &fields) { fields.error = row.failure; });
        EXPECT_TRUE(f.isShown(error));
        EXPECT_FALSE(f.isShown(page->timeline()));
        EXPECT_EQ(error->message(), row.shown);
        EXPECT_EQ(error->retryButton()->text(), QStringLiteral("重试连接"));
        EXPECT_FALSE(f.composerEnabled(page)) << "no typing while the error shows";
    }
    // The state still holds the failure from the last row here, so the retry has to clear it as
    // well as load.
    error->retryButton()->click();
    f.waitLoaded(page);
    EXPECT_FALSE(page->state().load().state().error);
    EXPECT_TRUE(f.isShown(page->timeline()));
    // One message was sent, so the reloaded history must hold exactly one; a retry that added a
    // second copy would give 2.
    EXPECT_EQ(page->state().history().state().messages.size(), 1);
}

// Without a signed-in session the page shows "登录状态已失效，请重新登录" and never reaches the chat service.
TEST(ConversationPageTest, WithoutASessionTheErrorViewAsksToSignIn)
{
    // Passing nullopt builds the fixture with no session. The router is not started, and the page
    // is created directly from its arguments.
    ConversationPageRouterFixture f(std::nullopt);
    // The page is declared after the fixture and so is destroyed before it.
    auto page = f.makePage(ConversationPageArgs { .conversation = ImConversationKey::c2c(QStringLiteral("im-2")) });
    page->show();
    f.waitLoaded(page.get());
    auto *error = page->findChild<ConversationError *>();
    EXPECT_TRUE(f.isShown(error));
    EXPECT_EQ(error->message(), QStringLiteral("登录状态已失效，请重新登录"));
}

} // namespace
