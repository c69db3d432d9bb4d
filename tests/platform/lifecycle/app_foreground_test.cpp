/*
 * Checks when the application counts as being in the background and how often it announces a
 * change. The first test feeds the plain decision function a table of states; the second drives a
 * real window and counts the signals of the shared instance. Losing focus must never count,
 * because that happens whenever the user clicks into another program.
 */
#include "platform/lifecycle/app_foreground.h"

#include "support/run_task.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(AppForegroundTest, OnlyHiddenSuspendedOrMinimisedIsTheBackground)
{
    // Hidden or suspended decides alone, as "platform hidden" shows with a window still shown.
    // Otherwise a window must be minimised and none shown, so having no window yet is still the
    // foreground.
    const struct {
        const char *name;
        Qt::ApplicationState state;
        bool minimised;
        bool shown;
        bool background;
    } cases[] = {
        { "focused window", Qt::ApplicationActive, false, true, false },
        { "focus in another program", Qt::ApplicationInactive, false, true, false },
        { "no window yet", Qt::ApplicationInactive, false, false, false },
        { "minimised", Qt::ApplicationInactive, true, false, true },
        { "one of two minimised", Qt::ApplicationActive, true, true, false },
        { "platform hidden", Qt::ApplicationHidden, false, true, true },
        { "platform suspended", Qt::ApplicationSuspended, false, false, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppForeground::isBackground(c.state, c.minimised, c.shown), c.background);
    }
}

TEST(AppForegroundTest, MinimisingAndRestoringResumesOnceAndFocusChangesNever)
{
    AppForeground &foreground = AppForeground::instance();
    QWidget window;
    window.resize(200, 100);
    window.show();
    testsupport::drainEvents();
    ASSERT_TRUE(foreground.isInForeground());
    // The spies start after the window is up, so signals from showing it are not counted.
    QSignalSpy resumed(&foreground, &AppForeground::resumed);
    QSignalSpy left(&foreground, &AppForeground::wentToBackground);

    // Focus going to another program and back, as the desktop reports it at every click.
    for (const Qt::ApplicationState state : { Qt::ApplicationInactive, Qt::ApplicationActive, Qt::ApplicationInactive })
        Q_EMIT qGuiApp->applicationStateChanged(state);
    testsupport::drainEvents();
    EXPECT_EQ(resumed.count(), 0);
    EXPECT_EQ(left.count(), 0);

    window.showMinimized();
    testsupport::runUntil([&] { return !foreground.isInForeground(); });
    EXPECT_EQ(left.count(), 1);
    window.showNormal();
    testsupport::runUntil([&] { return foreground.isInForeground(); });
    // Lets late events arrive, so that a second resume from the same restore would be counted.
    testsupport::drainEvents();
    EXPECT_EQ(resumed.count(), 1);
}

} // namespace
