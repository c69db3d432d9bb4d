/*
 * Drives the view that tells a user their account was signed in elsewhere, using a fake clock and
 * the container's notice and session state. A test writes a session generation into the notice
 * provider, lets events run, then reads the view's notice, the provider's value and whether an
 * ordinary toast gets through. The flag that suppresses toasts belongs to NuvoToast as a whole and
 * not to one view, so it is reset around each test.
 */
#include "components/auth/session_kicked_out_notice_view.h"

#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "providers/provider_container.h"
#include "viewmodels/auth/session_kicked_out_notice_view_model.h"

#include "support/fake_clock.h"
#include "support/run_task.h"
#include "platform/session/session_providers.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::drainEvents;

namespace {

class SessionKickedOutNoticeViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        NuvoToast::setSystemNoticeActive(false);
        window.resize(390, 800);
        view = new SessionKickedOutNoticeView(
            new QWidget, std::make_shared<SessionKickedOutNoticeViewModel>(container), clock, &window);
        view->resize(window.size());
        window.show();
        drainEvents();
    }

    void TearDown() override
    {
        // Deleted by hand while the clock and container it was built with are still there. The
        // flag is reset last, so whatever the deletion or the drained events do to it can't reach
        // the next test.
        delete view;
        drainEvents();
        NuvoToast::setSystemNoticeActive(false);
    }

    // Takes the generation the notice is about; nullopt means no notice.
    void notice(std::optional<qint64> generation)
    {
        container.read(sessionKickedOutNoticeProvider.notifier())->set(generation);
        drainEvents();
    }

    [[nodiscard]] std::optional<qint64> noticed() { return container.read(sessionKickedOutNoticeProvider); }

    // A page asking for a toast: shown unless the notice suppresses it.
    [[nodiscard]] bool ordinaryToastShows()
    {
        NuvoToast::show(view->child(), QStringLiteral("已保存"));
        // Read before the events are drained, so the answer is about the toast just asked for.
        const bool shown = NuvoToast::current() != nullptr;
        drainEvents();
        return shown;
    }

    void signIn()
    {
        auto store = container.read(sessionStoreProvider.notifier());
        // startsNewAuthentication makes this count as a fresh sign-in with a newer generation,
        // which the last test relies on when it calls this twice.
        store->setSession(QStringLiteral("a"), QStringLiteral("entry_home"), QStringLiteral("r"),
            { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("7") });
        drainEvents();
    }

    testsupport::FakeClock clock;
    ProviderContainer container;
    QWidget window;
    SessionKickedOutNoticeView *view = nullptr;
};

TEST_F(SessionKickedOutNoticeViewTest, ShowsForThreeSecondsAndSuppressesToastsMeanwhile)
{
    ASSERT_TRUE(ordinaryToastShows());
    notice(3);
    ASSERT_NE(view->notice(), nullptr);
    EXPECT_EQ(view->notice()->message(), QStringLiteral("您的账号已在其他设备登录，请重新登录"));
    EXPECT_EQ(view->notice()->type(), NuvoToastType::Warning);
    // The toast that was on screen went away, and new ones are dropped.
    EXPECT_EQ(NuvoToast::current(), nullptr);
    EXPECT_FALSE(ordinaryToastShows());

    // 2999 ms and then 1 ms pin the limit at exactly 3000: the notice is still up just before it,
    // and gone from both the view and the provider on it.
    clock.advance(2999ms);
    drainEvents();
    EXPECT_NE(view->notice(), nullptr);
    EXPECT_EQ(noticed(), 3);

    clock.advance(1ms);
    drainEvents();
    EXPECT_EQ(noticed(), std::nullopt);
    EXPECT_EQ(view->notice(), nullptr);
    EXPECT_FALSE(NuvoToast::systemNoticeActive());
    EXPECT_TRUE(ordinaryToastShows());
}

TEST_F(SessionKickedOutNoticeViewTest, BackgroundDefersTheNoticeUntilTheAppReturns)
{
    view->setForeground(false);
    notice(2);
    EXPECT_EQ(view->notice(), nullptr);
    EXPECT_FALSE(NuvoToast::systemNoticeActive());
    // Far longer than the three seconds of display, yet the value stays 2: time in the background
    // does not count against the notice.
    clock.advance(10s);
    drainEvents();
    EXPECT_EQ(noticed(), 2);

    view->setForeground(true);
    ASSERT_NE(view->notice(), nullptr);
    // The full three seconds run from the return to the foreground.
    clock.advance(3s);
    drainEvents();
    EXPECT_EQ(noticed(), std::nullopt);
    EXPECT_EQ(view->notice(), nullptr);
}

TEST_F(SessionKickedOutNoticeViewTest, ANewSignInHidesTheNoticeOfAnOlderGeneration)
{
    signIn();
    // Read after signing in, so the notices below can be placed relative to the generation in
    // force: one below it is ignored and leaves toasts alone, the same one is shown.
    const qint64 current = container.read(sessionStoreProvider).generation;

    notice(current - 1);
    EXPECT_EQ(view->notice(), nullptr);
    EXPECT_TRUE(ordinaryToastShows());

    notice(current);
    ASSERT_NE(view->notice(), nullptr);
    EXPECT_EQ(view->shownGeneration(), current);

    // Signing in again under a newer generation releases the toasts at once.
    signIn();
    EXPECT_EQ(view->notice(), nullptr);
    EXPECT_FALSE(NuvoToast::systemNoticeActive());
    // A notice that does not belong to the current session is neither shown nor timed out.
    notice(current + 5);
    // This would be enough to end a notice on display, so the value surviving it shows that no
    // timeout was running.
    clock.advance(3s);
    drainEvents();
    EXPECT_EQ(noticed(), current + 5);
}

} // namespace
