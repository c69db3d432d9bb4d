/*
 * Checks how a conversation page performs its first load, reloads, and reports what was read. A
 * test scripts the fake client's loadMessages and loadConversations, opens the page, waits for
 * loading to end and reads the load, history and context parts of the page. Completers hold an
 * answer back so that an account switch or a cleared history can happen while the load is in
 * flight. Group pages add a step: the group's detail is fetched and verified before any history is
 * requested. Time moves through the fixture's clock, on which the delayed read report depends.
 */
#include "viewmodels/messages/conversation_page_state_fixture.h"

#include "async/completer.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace conversationpagetest;

// Reduces the client's call log to loading and read reporting, keeping order and duplicates, so
// that comparisons don't break on unrelated calls.
QStringList loadCalls(const QStringList &calls)
{
    QStringList wanted;
    for (const QString &call : calls) {
        if (call == QLatin1String("loadMessages") || call == QLatin1String("loadConversations")
            || call == QLatin1String("markConversationRead") || call == QLatin1String("loadHistoryPage"))
            wanted << call;
    }
    return wanted;
}

// The first load asks for 30 messages, takes title and avatar from the conversation list, scrolls
// to the bottom and reports the read only 150 ms later.
TEST(ConversationPageLoadingTest, OpensWithItsNewestThirtyMessagesTitleAndAvatarThenReportsTheRead)
{
    ConversationPageFixture f;
    f.signInAndMarkGuardsReady();
    std::optional<qint64> askedLimit;
    f.client->onLoadMessages = [&askedLimit](ImConversationKey key, qint64 limit) -> QCoro::Task<QList<ImMessage>> {
        EXPECT_EQ(key, ImConversationKey::c2c(kPeer));
        askedLimit = limit;
        co_return pageMessages(30);
    };
    f.client->onLoadConversations = []() -> QCoro::Task<QList<ImConversation>> {
        // The other conversation comes first, so taking the first entry instead of matching by key
        // would show the wrong title.
        ImConversation other;
        other.key = ImConversationKey::c2c(QStringLiteral("someone"));
        other.title = QStringLiteral("别人");
        ImConversation mine;
        mine.key = ImConversationKey::c2c(kPeer);
        // The blanks around title and avatar address must be trimmed: "  小七 " is shown as "小七".
        mine.title = QStringLiteral("  小七 ");
        mine.avatarUrl = QStringLiteral(" https://img.example/7.png ");
        co_return QList<ImConversation> { other, mine };
    };
    f.open();
    // Loading is already set when open() returns, before any events run; waitLoaded() depends on
    // that to have something to wait for.
    EXPECT_TRUE(f.page->load().state().loading);
    f.waitLoaded();

    EXPECT_EQ(askedLimit, 30);
    EXPECT_EQ(f.page->history().state().messages.size(), 30);
    EXPECT_EQ(f.messageIds().first(), QStringLiteral("m-0"));
    EXPECT_EQ(f.messageIds().last(), QStringLiteral("m-29"));
    EXPECT_EQ(f.page->load().state().title, QStringLiteral("小七"));
    EXPECT_EQ(f.page->load().state().avatarUrl, QStringLiteral("https://img.example/7.png"));
    EXPECT_FALSE(f.page->load().state().error);
    EXPECT_TRUE(f.page->context().c2cGuardSynced());
    EXPECT_GE(f.scrollsToBottom, 1);
    // The whole list is compared, which also proves that neither a read report nor an older
    // history page was requested yet.
    EXPECT_EQ(loadCalls(f.client->calls),
        (QStringList { QStringLiteral("loadMessages"), QStringLiteral("loadConversations") }));

    // Pins the delay from both sides: nothing at 149 ms, one report once the 150th millisecond has
    // passed.
    f.advance(149ms);
    EXPECT_EQ(f.client->callCount(QStringLiteral("markConversationRead")), 0);
    f.advance(1ms);
    runUntil([&f] { return f.client->callCount(QStringLiteral("markConversationRead")) == 1; });
}

// A list title equal to the peer's id counts as no title, and blank route texts count as missing.
// Title and avatar therefore stay empty, and the default title is offered separately.
TEST(ConversationPageLoadingTest, TitleFallsBackWhenTheListTitleIsThePeersIdAndRouteTextsAreBlank)
{
    ConversationPageFixture f;
    f.signInAndMarkGuardsReady();
    f.client->onLoadConversations = []() -> QCoro::Task<QList<ImConversation>> {
        ImConversation entry;
        entry.key = ImConversationKey::c2c(kPeer);
        entry.title = kPeer;
        co_return QList<ImConversation> { entry };
    };
    f.open({ .conversation = ImConversationKey::c2c(kPeer),
        .chatGroupId = std::nullopt,
        .title = QStringLiteral("   "),
        .avatarUrl = QStringLiteral(" ") });
    f.waitLoaded();
    EXPECT_FALSE(f.page->load().state().title.has_value());
    EXPECT_FALSE(f.page->load().state().avatarUrl.has_value());
    EXPECT_EQ(f.page->load().defaultTitle(), QStringLiteral("私信"));
}

// A chat exception's own message is shown to the user, while another exception such as "disk" gets
// a general text. Signed-out pages and groups without their chat group id have texts of their own.
TEST(ConversationPageLoadingTest, ShowsTheErrorTextOfEachFailedFirstLoad)
{
    struct Case {
        const char *name;
        bool signedIn;
        ConversationPageArgs args;
        // A plain function pointer, so the scripts must be lambdas without captures.
        void (*script)(testsupport::FakeImChatClient &);
        QString expected;
    };
    const auto none = [](testsupport::FakeImChatClient &) {};
    const auto chatFailure = [](testsupport::FakeImChatClient &client) {
        client.onLoadMessages = [](ImConversationKey, qint64) -> QCoro::Task<QList<ImMessage>> {
            throw ImClientException(
                QStringLiteral("聊天连接尚未恢复，请稍后重试"), std::nullopt, ImFailureKind::Transient);
            // Never reached, but the co_return makes the lambda a coroutine. The exception is then
            // delivered to whoever awaits the task; without it the throw would leave the call
            // itself.
            co_return QList<ImMessage> {};
        };
    };
    const auto otherFailure = [](testsupport::FakeImChatClient &client) {
        client.onLoadMessages = [](ImConversationKey, qint64) -> QCoro::Task<QList<ImMessage>> {
            throw std::runtime_error("disk");
            co_return QList<ImMessage> {};
        };
    };
    const Case cases[] = {
        { "signed out", false, { .conversation = ImConversationKey::c2c(kPeer) }, none,
            QStringLiteral("登录状态已失效，请重新登录") },
        { "chat failure", true, { .conversation = ImConversationKey::c2c(kPeer) }, chatFailure,
            QStringLiteral("聊天连接尚未恢复，请稍后重试") },
        { "not a chat failure", true, { .conversation = ImConversationKey::c2c(kPeer) }, otherFailure,
            QStringLiteral("聊天服务连接失败，请稍后重试") },
        { "group without its chat group id", true,
            { .conversation = ImConversationKey::group(QStringLiteral("@TGS#1")) }, none,
            QStringLiteral("群聊入口信息不完整，请从社群详情重新进入") },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        ConversationPageFixture f;
        if (row.signedIn)
            f.signInAndMarkGuardsReady();
        else
            f.start(std::nullopt);
        // The script has to be in place before open(), which starts the load.
        row.script(*f.client);
        f.open(row.args);
        f.waitLoaded();
        EXPECT_EQ(f.errorText(), row.expected);
        EXPECT_TRUE(f.page->history().state().messages.isEmpty());
        // Without an account there is no one to report a read for, so nothing may be left waiting.
        if (!row.signedIn)
            EXPECT_FALSE(f.page->receipts().readReporter().isPending());
    }
}

// A reload that fails must not replace what the user is reading. The three messages stay, the
// error state stays off, and the toast carries a fixed text instead of the exception's message.
TEST(ConversationPageLoadingTest, AFailedReloadOverShownMessagesOnlyRaisesTheToast)
{
    ConversationPageFixture f;
    f.signInAndMarkGuardsReady();
    f.client->onLoadMessages
        = [](ImConversationKey, qint64) -> QCoro::Task<QList<ImMessage>> { co_return pageMessages(3); };
    f.open();
    f.waitLoaded();
    // Swapped only after the first load has finished, so the failure hits the reload alone.
    f.client->onLoadMessages = [](ImConversationKey, qint64) -> QCoro::Task<QList<ImMessage>> {
        throw ImClientException(QStringLiteral("加载失败"), 6012, ImFailureKind::Unknown);
        co_return QList<ImMessage> {};
    };
    // runTask waits for the reload to end, so the checks below need no further waiting.
    testsupport::runTask(f.page->load().connectAndLoad());
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("聊天内容刷新失败，请稍后重试") });
    EXPECT_EQ(f.page->history().state().messages.size(), 3);
    EXPECT_FALSE(f.page->load().state().error);
    EXPECT_FALSE(f.page->load().state().loading);
}

// The load starts for account 1 and is answered after account 2 signed in. The late answer must
// leave no messages, error, toast or read report behind.
TEST(ConversationPageLoadingTest, DropsWhatArrivesAfterAnAccountSwitch)
{
    ConversationPageFixture f;
    f.signInAndMarkGuardsReady();
    Completer<QList<ImMessage>> answer;
    f.client->onLoadMessages = [&answer](ImConversationKey, qint64) -> QCoro::Task<QList<ImMessage>> {
        // The future is held in a local of the coroutine and then moved into the await, so the
        // load stays suspended until the test completes the answer.
        auto held = answer.future();
        co_return co_await std::move(held);
    };
    f.open();
    // Waits until the request is really in flight; switching earlier would test a load that had
    // not asked yet.
    runUntil([&f] { return f.client->callCount(QStringLiteral("loadMessages")) == 1; });
    // Copied out by value, because the page has no current scope after the switch and the old one
    // is still needed for the comparison.
    const ConversationPageSessionScope before = *f.page->context().currentSessionScope();
    EXPECT_EQ(before.userId, QStringLiteral("1"));

    f.signIn(QStringLiteral("2"));
    EXPECT_FALSE(f.page->context().currentSessionScope().has_value());
    EXPECT_FALSE(f.page->context().isCurrentSessionScope(before));
    answer.complete(pageMessages(30));
    f.waitLoaded();
    // One second is well past the 150 ms read delay, so a report left over from account 1 would
    // have been sent by now.
    f.advance(1s);

    EXPECT_TRUE(f.page->history().state().messages.isEmpty());
    EXPECT_FALSE(f.page->load().state().error);
    EXPECT_TRUE(f.toasts.isEmpty());
    EXPECT_EQ(f.client->callCount(QStringLiteral("markConversationRead")), 0);
}

// Clearing the history while the load is in flight outdates its answer: the five messages are
// discarded and the load still ends without an error.
TEST(ConversationPageLoadingTest, AHistoryClearedDuringTheLoadLeavesTheLoadedMessagesUnapplied)
{
    ConversationPageFixture f;
    f.signInAndMarkGuardsReady();
    Completer<QList<ImMessage>> answer;
    f.client->onLoadMessages = [&answer](ImConversationKey, qint64) -> QCoro::Task<QList<ImMessage>> {
        auto held = answer.future();
        co_return co_await std::move(held);
    };
    f.open();
    runUntil([&f] { return f.client->callCount(QStringLiteral("loadMessages")) == 1; });
    f.page->clearLocalSendHistory();
    answer.complete(pageMessages(5));
    f.waitLoaded();
    EXPECT_TRUE(f.page->history().state().messages.isEmpty());
    EXPECT_FALSE(f.page->load().state().error);
}

TEST(ConversationPageLoadingTest, WithTheReadCacheOffOlderHistoryIsNeverLoaded)
{
    ConversationPageFixture f;
    f.signInAndMarkGuardsReady();
    // Returns all 30 messages the page asks for, so a short first page cannot be the reason why no
    // older ones are requested.
    f.client->onLoadMessages
        = [](ImConversationKey, qint64) -> QCoro::Task<QList<ImMessage>> { co_return pageMessages(30); };
    f.open();
    f.waitLoaded();
    EXPECT_FALSE(f.page->context().usesReadCache());
    f.page->history().setScrollMetrics(ConversationScrollMetrics { 10, 4000, 10 });
    // Tries both ways to older history, the scroll handler and the direct call. Neither may reach
    // loadHistoryPage or leave loadingOlder set.
    f.page->history().handleMessageScroll(true);
    testsupport::runTask(f.page->history().loadOlderMessages());
    EXPECT_EQ(f.client->callCount(QStringLiteral("loadHistoryPage")), 0);
    EXPECT_FALSE(f.page->history().state().loadingOlder);
    EXPECT_EQ(f.page->history().state().messages.size(), 30);
}

} // namespace

namespace {

using namespace conversationpagetest;

// Builds the detail reply for group 42. The blanks around the name are deliberate, since the page
// has to trim them for its title.
Json groupDetailJson(const char *status, const char *providerGroupId, bool canEnter, const char *membership)
{
    return Json { { "id", 42 }, { "name", " 周末读书会 " }, { "status", status },
        { "provider_group_id", providerGroupId }, { "can_enter_chat", canEnter },
        { "membership", Json { { "role", "member" }, { "status", membership } } } };
}

// The group must be active, allow entry and carry the same provider group id as the route. If one
// of these fails, the page shows an error and never asks for messages.
TEST(ConversationPageGroupLoadingTest, VerifiesTheGroupBeforeShowingItsHistory)
{
    struct Case {
        const char *name;
        Json detail;
        QString expectedError; // empty: loaded
    };
    const Case cases[] = {
        { "active member", groupDetailJson("active", "@TGS#1", true, "active"), QString() },
        { "dissolved", groupDetailJson("dissolved", "@TGS#1", true, "active"),
            QStringLiteral("群聊已解散，无法继续查看或发送消息") },
        { "another chat group", groupDetailJson("active", "@TGS#2", true, "active"),
            QStringLiteral("群聊暂不可进入，请稍后重试") },
        { "entry not allowed", groupDetailJson("active", "@TGS#1", false, "active"),
            QStringLiteral("群聊暂不可进入，请稍后重试") },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        ConversationPageFixture f;
        f.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/42"),
            [&row](const testsupport::RecordedRequest &) { return testsupport::FakeResponse::envelope(row.detail); });
        f.signInAndMarkGuardsReady();
        f.client->onLoadMessages = [](ImConversationKey key, qint64) -> QCoro::Task<QList<ImMessage>> {
            QList<ImMessage> messages = pageMessages(2);
            // Gives the canned messages the key that was asked for, so that they belong to the
            // group's conversation.
            for (ImMessage &message : messages)
                message.conversationKey = key;
            co_return messages;
        };
        ConversationPageArgs args { .conversation = ImConversationKey::group(QStringLiteral("@TGS#1")),
            .chatGroupId = 42 };
        f.open(args);
        f.waitLoaded();
        EXPECT_EQ(f.errorText(), row.expectedError);
        if (row.expectedError.isEmpty()) {
            EXPECT_EQ(f.page->history().state().messages.size(), 2);
            EXPECT_EQ(f.page->load().state().title, QStringLiteral("周末读书会"));
            ASSERT_TRUE(f.page->group().state().groupDetail.has_value());
            EXPECT_EQ(f.page->group().state().groupDetail->id, 42);
        } else {
            // Zero calls proves the order: verification comes before the history request, so a
            // refused group's messages are not even fetched.
            EXPECT_EQ(f.client->callCount(QStringLiteral("loadMessages")), 0);
        }
    }
}

} // namespace

namespace {

using namespace conversationpagetest;

// Opening reports one read and the new message a second, although the app is not resumed. The
// per-message receipts are a separate matter and stay pending.
TEST(ConversationPageGroupLoadingTest, ANewGroupMessageClearsTheUnreadCountAtOnceEvenInTheBackground)
{
    ConversationPageFixture f;
    f.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/42"), [](const testsupport::RecordedRequest &) {
        return testsupport::FakeResponse::envelope(groupDetailJson("active", "@TGS#1", true, "active"));
    });
    f.signInAndMarkGuardsReady();
    f.open({ .conversation = ImConversationKey::group(QStringLiteral("@TGS#1")), .chatGroupId = 42 });
    f.waitLoaded();
    // Waits for the report caused by opening; otherwise the count of 2 below could not be put down
    // to the new message.
    runUntil([&f] { return f.client->callCount(QStringLiteral("markConversationRead")) == 1; });

    f.page->setAppResumed(false);
    ImMessage message = pageMessage(QStringLiteral("g-1"), 1);
    message.conversationKey = ImConversationKey::group(QStringLiteral("@TGS#1"));
    // No advance() follows, unlike in the one-to-one case, where the report comes only after 150
    // ms.
    f.receive(message);
    runUntil([&f] { return f.client->callCount(QStringLiteral("markConversationRead")) == 2; });
    EXPECT_EQ(f.messageIds(), QStringList { QStringLiteral("g-1") });
    EXPECT_TRUE(f.page->receipts().groupReadReporter().isPending()) << "its receipts wait until the page is seen";
}

} // namespace
