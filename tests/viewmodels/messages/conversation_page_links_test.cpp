/*
 * Taps links on a loaded one-to-one conversation page and checks where each one ends up: pushed as
 * a location inside the app, launched as a URL, held back by a warning, or answered with a toast.
 * LinksPage replaces the launch, the warning and the push with recorders, and two flags script the
 * launch result and the user's answer. A test sets the flags and faked server replies first, then
 * calls openLink, then compares the recorded lists. Share links also need a server lookup, so
 * those tests wait with runUntil before they compare.
 */
#include "viewmodels/messages/conversation_page_state_fixture.h"

#include "async/fire_and_forget.h"
#include "platform/clipboard/app_clipboard.h"
#include "platform/clipboard/clipboard_gate.h"
#include "services/chat/chat_link_opener.h"
#include "models/chat/chat_link_policy.h"
#include "services/chat/chat_link_providers.h"
#include "viewmodels/messages/conversation_message_action_overlay_controller.h"

#include <gtest/gtest.h>

namespace {

using namespace conversationpagetest;

// Used both in the tapped address and in the faked lookup path, which must match for the reply to
// be found. It mixes lower and upper case, digits, underscore and hyphen, so a link parser that
// stops at one of these would cut it short.
const QString kLinkTestShareToken = QStringLiteral("abcdefghijABCDEFGHIJ0123456789_-abcdefghijk");

// A loaded one-to-one page whose links open through a recording launch, a scripted warning and a recorded push.
struct LinksPage : ConversationPageFixture {
    QList<QUrl> launched;
    bool launchSucceeds = true;
    QList<QUrl> warned;
    bool userContinues = true;
    QStringList pushed;

    LinksPage()
    {
        // The consent hook is static and outlives this object, so the destructor has to clear it
        // or the next test would inherit the answer.
        ClipboardGate::setConsentTest([] { return true; });
        start(imconnectiontest::signedInAs(QStringLiteral("1")),
            { chatLinkPolicyProvider.overrideWithValue(
                  ChatLinkPolicy(QStringLiteral("https://api.marovane.com"), QStringLiteral("https://www.marovane.com/invite.html"))),
                chatLinkOpenerProvider.overrideWithValue(std::make_shared<ChatLinkOpener>([this](const QUrl &uri) {
                    // Recorded before the result is returned, so a launch that fails still counts
                    // as an attempt.
                    launched << uri;
                    return launchSucceeds;
                })) });
        guardReady(true);
        client->onLoadMessages
            = [](ImConversationKey, qint64) -> QCoro::Task<QList<ImMessage>> { co_return pageMessages(1); };
        open();
        waitLoaded();
        // The warning host decides whether the opening goes on. Returning Ignored without calling
        // onContinue ends it there; otherwise the result is whatever the continuation returns.
        page->actions().setLinkHosts(
            [this](QUrl uri, std::function<bool()> stillActive,
                std::function<QCoro::Task<ChatLinkOpenResult>()> onContinue) -> QCoro::Task<ChatLinkOpenResult> {
                warned << uri;
                // Whether the page is still active is asked after the warning was recorded, so a
                // refused opening still shows up in warned.
                if (!userContinues || !stillActive())
                    co_return ChatLinkOpenResult::Ignored;
                auto proceeding = onContinue();
                co_return co_await std::move(proceeding);
            },
            [this](QString location) -> QCoro::Task<void> {
                pushed << location;
                co_return;
            });
        // Drops toasts raised during set-up, so that tests can compare the whole list.
        toasts.clear();
    }
    ~LinksPage() { ClipboardGate::setConsentTest({}); }

    // Parses the text as the page would and taps the first link found. It drains events before
    // returning, but a tap that waits for a server reply may still be running afterwards.
    void openLink(const QString &text, const ImMessage &message = pageMessage(QStringLiteral("m-0"), 0))
    {
        // value(0) gives a default link when nothing was parsed. The assertion below catches that,
        // though it leaves only this helper and the calling test goes on.
        const ChatMessageLink link = parseChatMessageLinks(text).value(0);
        ASSERT_FALSE(link.text.isEmpty()) << text.toStdString();
        fireAndForget(page->actions().openChatLink(link, message));
        drainEvents();
    }
};

// The second tap follows without any advance of the test's clock and must be swallowed: two taps,
// one entry in launched, and neither a warning nor a toast.
TEST(ConversationPageLinksTest, OfficialSitesOpenAtOnceAndADoubleTapOpensOnce)
{
    LinksPage f;
    f.openLink(QStringLiteral("https://www.marovane.com/about"));
    f.openLink(QStringLiteral("https://www.marovane.com/about"));
    EXPECT_EQ(f.launched, QList<QUrl> { QUrl(QStringLiteral("https://www.marovane.com/about")) });
    EXPECT_TRUE(f.warned.isEmpty());
    EXPECT_TRUE(f.toasts.isEmpty());
}

TEST(ConversationPageLinksTest, OutsideSitesOpenOnlyAfterTheWarningAndSayWhenTheSystemCannot)
{
    struct Case {
        const char *name;
        bool continues;
        bool launches;
        int launchCount;
        QStringList toasts;
    };
    const QList<Case> cases = {
        { "continued", true, true, 1, {} },
        { "cancelled", false, true, 0, {} },
        { "launch failed", true, false, 1, { QStringLiteral("链接暂时无法打开，请复制后在浏览器访问") } },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // A new page per row keeps the recorded lists and any double-tap guard from carrying over.
        LinksPage f;
        f.userContinues = row.continues;
        f.launchSucceeds = row.launches;
        f.openLink(QStringLiteral("www.example.org/a/b"));
        EXPECT_EQ(f.warned, QList<QUrl> { QUrl(QStringLiteral("https://www.example.org/a/b")) });
        EXPECT_EQ(f.launched.size(), row.launchCount);
        EXPECT_EQ(f.toasts, row.toasts);
        EXPECT_TRUE(f.pushed.isEmpty());
    }
}

// Three addresses on the app's own hosts take different ways: a fragment route becomes a pushed
// location, the same route behind a query goes to the browser, and a share link is looked up
// first.
TEST(ConversationPageLinksTest, ContentAndShareLinksOpenTheirScreens)
{
    {
        LinksPage f;
        // The part after the # is the location: "#/posts/12" is pushed as "/posts/12".
        f.openLink(QStringLiteral("https://www.marovane.com/#/posts/12"));
        EXPECT_EQ(f.pushed, QStringList { QStringLiteral("/posts/12") });
        EXPECT_TRUE(f.launched.isEmpty());
    }
    {
        // With a query the same address is no app route: the official site opens in the browser.
        LinksPage f;
        f.openLink(QStringLiteral("https://www.marovane.com/?from=chat#/posts/12"));
        EXPECT_TRUE(f.pushed.isEmpty());
        EXPECT_EQ(f.launched.size(), 1);
        EXPECT_TRUE(f.warned.isEmpty());
    }
    {
        LinksPage f;
        // The handler has to be registered before the tap, because the tap sends the request. The
        // target type "community" with id "7" becomes "/communities/7".
        f.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/public/v1/shares/") + kLinkTestShareToken,
            [](const testsupport::RecordedRequest &) {
                return testsupport::FakeResponse::envelope(
                    Json { { "status", "available" }, { "app_target", { { "type", "community" }, { "id", "7" } } } });
            });
        f.openLink(QStringLiteral("https://api.marovane.com/s/") + kLinkTestShareToken);
        // The reply arrives asynchronously, so the drain inside openLink may end before the push.
        runUntil([&f] { return !f.pushed.isEmpty(); });
        EXPECT_EQ(f.pushed, QStringList { QStringLiteral("/communities/7") });
    }
}

// A failed request asks the user to try again later. A successful reply whose target cannot be
// shown gets a different toast, whether the type is unknown or the id is below 1.
TEST(ConversationPageLinksTest, ShareLookupsThatFailOrLeadNowhereSaySo)
{
    struct Case {
        const char *name;
        testsupport::FakeResponse response;
        QString toast;
    };
    const QList<Case> cases = {
        { "server failure", testsupport::FakeResponse::json(500, Json { { "code", 50000 } }),
            QStringLiteral("分享暂时无法打开，请稍后重试") },
        { "unknown type",
            testsupport::FakeResponse::envelope(
                Json { { "status", "available" }, { "app_target", { { "type", "user" }, { "id", "7" } } } }),
            QStringLiteral("该分享暂不支持打开") },
        { "id below one",
            testsupport::FakeResponse::envelope(
                Json { { "status", "available" }, { "app_target", { { "type", "post" }, { "id", "0" } } } }),
            QStringLiteral("该分享暂不支持打开") },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        LinksPage f;
        // Capturing the row by reference works because the row outlives the page declared inside
        // the loop body.
        f.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/public/v1/shares/") + kLinkTestShareToken,
            [&row](const testsupport::RecordedRequest &) { return row.response; });
        f.openLink(QStringLiteral("https://api.marovane.com/s/") + kLinkTestShareToken);
        runUntil([&f] { return !f.toasts.isEmpty(); });
        EXPECT_EQ(f.toasts, QStringList { row.toast });
        EXPECT_TRUE(f.pushed.isEmpty());
    }
}

// Covers both exits, the browser launch and the push inside the app, because a page under another
// one must trigger neither.
TEST(ConversationPageLinksTest, NothingOpensFromAPageThatIsNotOnTop)
{
    LinksPage f;
    f.page->setRouteCurrent(false);
    f.openLink(QStringLiteral("https://www.marovane.com/about"));
    f.openLink(QStringLiteral("https://www.marovane.com/#/posts/12"));
    EXPECT_TRUE(f.launched.isEmpty());
    EXPECT_TRUE(f.pushed.isEmpty());
}

TEST(ConversationPageLinksTest, TheMenuOfALinkOffersOpeningAndCopyingFirst)
{
    LinksPage f;
    ImMessage message = pageMessage(QStringLiteral("m-0"), 0);
    // The words around the address make the message text differ from the link, so the clipboard
    // check below can tell copying the link from copying the message.
    message.text = QStringLiteral("看看 https://www.marovane.com/about 这个");
    const ChatMessageLink link = parseChatMessageLinks(message.text).value(0);
    f.page->actions().showMessageActions(message, QPoint(50, 50), link);
    const QStringList labels = f.page->actions().actionOverlay().shownLabels();
    ASSERT_GE(labels.size(), 3);
    EXPECT_EQ(labels.mid(0, 3),
        (QStringList { QStringLiteral("打开链接"), QStringLiteral("复制链接"), QStringLiteral("复制") }));

    // Entries are chosen by position: 1 is the copy-link entry in the order asserted above.
    f.page->actions().actionOverlay().select(1);
    drainEvents();
    EXPECT_EQ(AppClipboard::text(), QStringLiteral("https://www.marovane.com/about"));
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("链接已复制") });
    // A second copy within 500 ms is dropped.
    fireAndForget(f.page->actions().copyChatLink(link));
    drainEvents();
    // The count is still 1 because the clock has not moved since the first copy.
    EXPECT_EQ(f.toasts.size(), 1);

    // The menu is shown again for the second choice. Position 0 opens the link, and the overlay
    // must be gone afterwards.
    f.page->actions().showMessageActions(message, QPoint(50, 50), link);
    f.page->actions().actionOverlay().select(0);
    drainEvents();
    EXPECT_EQ(f.launched.size(), 1);
    EXPECT_FALSE(f.page->actions().actionOverlay().isShowing());
}

} // namespace
