// The open conversation and the window it is in, through the running application: a minimised window is away, so
// what arrives stays unread until the window is restored; a change of focus is no return; Esc goes back to the
// messages tab.
#include "platform/lifecycle/app_foreground.h"

#include "e2e/messages/conversation_journey.h"

#include <QGuiApplication>

namespace {

using namespace e2e;

class ConversationWindowEndToEndTest : public ConversationJourneyTest {
protected:
    [[nodiscard]] bool shows(ConversationPage *page, const QString &text) const
    {
        return !identityOfText(page, text).isEmpty();
    }
    [[nodiscard]] qint64 myUnread() const { return chatService()->totalUnread(kMyImUserId); }
};

TEST_F(ConversationWindowEndToEndTest, AMinimisedWindowLeavesNewMessagesUnreadAndEscGoesBack)
{
    signIn();
    seedGroup();
    peerSendsText(QStringLiteral("周末去爬山吗"));
    ConversationPage *page = openGroupFromMessagesTab();
    ASSERT_TRUE(page);
    ASSERT_TRUE(reached([&] { return shows(page, QStringLiteral("周末去爬山吗")) && myUnread() == 0; }));
    bool recovered = false;
    QObject::connect(&page->state(), &ConversationPageState::changed, page,
        [&recovered, page] { recovered |= page->state().load().state().recovering; });

    // Another program takes the focus and gives it back: the chat stays as it is.
    for (const Qt::ApplicationState focus : { Qt::ApplicationInactive, Qt::ApplicationActive })
        Q_EMIT qGuiApp->applicationStateChanged(focus);
    AppForeground::instance().update();
    peerSendsText(QStringLiteral("八点集合"));
    ASSERT_TRUE(reached([&] { return shows(page, QStringLiteral("八点集合")) && myUnread() == 0; }));
    EXPECT_FALSE(recovered) << "a change of focus is no return to the foreground";

    // Minimised, the application is away: the message arrives on the page and stays unread.
    window->showMinimized();
    ASSERT_TRUE(reached([] { return !AppForeground::instance().isInForeground(); }));
    peerSendsText(QStringLiteral("带好水"));
    ASSERT_TRUE(reached([&] { return shows(page, QStringLiteral("带好水")); }));
    testsupport::drainEvents();
    EXPECT_EQ(myUnread(), 1) << "nothing is reported read behind a minimised window";

    // Restored, the page reads what came.
    window->showNormal();
    ASSERT_TRUE(reached([] { return AppForeground::instance().isInForeground(); }));
    ASSERT_TRUE(reached([&] { return myUnread() == 0; }));
    ASSERT_TRUE(reached([&] { return !page->state().load().state().recovering; }));

    // Esc is the page's back: the messages tab again.
    QTest::keyClick(page, Qt::Key_Escape);
    ASSERT_TRUE(reached([&] { return qobject_cast<MessagesPage *>(router()->currentPage()) || shown<MessagesPage>(window.get()); }));
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/messages"));
}

} // namespace
