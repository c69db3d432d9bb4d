/*
 * Checks the view that ties the primary tabs to the page cache: change signals become tab or
 * conversation refreshes, failures become one toast and degraded images, and foreground or
 * location changes become re-checks. Shell wires the view to a scripted source and spies on its
 * refresh signals; a test scripts the source, emits, and drains events where the effect may come
 * later. The image scope, the notice widget and the refresh helper are checked on their own at the
 * end.
 */
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/offline/offline_image_scope.h"
#include "components/offline/primary_offline_notice.h"
#include "components/offline/primary_offline_status.h"
#include "services/offline/refresh_primary_page.h"

#include "fake_offline_status_source.h"
#include "support/run_task.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A tab whose list can scroll far enough to leave the top.
QListWidget *scrollingTab()
{
    auto *list = new QListWidget;
    for (int i = 0; i < 400; ++i)
        list->addItem(QStringLiteral("行 %1").arg(i));
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    return list;
}

// Member order matters: the view takes the list and the spies take the view, and members are built
// in the order they are declared.
struct Shell {
    explicit Shell(bool enabled, const QString &location = QStringLiteral("/home"))
        : source(std::make_shared<FakeOfflineStatusSource>(enabled))
        , list(scrollingTab())
        , view(location, list)
        , tabRefreshes(&view, &PrimaryOfflineStatus::backgroundTabRefreshRequested)
        , conversationRefreshes(&view, &PrimaryOfflineStatus::conversationsRefreshRequested)
    {
        view.resize(390, 600);
        view.show();
        view.setSource(source);
        // Lets what show() and setSource() queued run out, so a test starts from a settled view.
        testsupport::drainEvents();
    }

    std::shared_ptr<FakeOfflineStatusSource> source;
    QListWidget *list;
    PrimaryOfflineStatus view;
    QSignalSpy tabRefreshes;
    QSignalSpy conversationRefreshes;
};

TEST(PrimaryOfflineStatusTest, SwitchedOffCacheStartsNothingShowsNothingDegradesNothing)
{
    Shell shell(false);
    EXPECT_FALSE(shell.view.hasTimer());
    shell.source->failing.insert(QStringLiteral("home"));
    shell.source->emitStateChanged();
    testsupport::drainEvents();
    EXPECT_FALSE(shell.view.imageScope()->degraded());
    EXPECT_FALSE(NuvoToast::current() && NuvoToast::current()->isVisible());

    // Re-checks are still asked for; the switched-off cache does nothing with them.
    shell.source->revalidations.clear(); // showing the window may have activated the application
    shell.view.setForeground(false);
    shell.view.setForeground(true);
    shell.view.setForeground(true); // still in the foreground: nothing to re-check
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive); // a mere change of focus
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    shell.view.setLocation(QStringLiteral("/discover"));
    // The return to the foreground asks for home without expired entries, the change of location
    // for discover with them. The repeated setForeground(true) and the two focus signals add
    // nothing to the list.
    EXPECT_EQ(shell.source->revalidations, (QStringList { QStringLiteral("home"), QStringLiteral("discover+expired") }));
}

TEST(PrimaryOfflineStatusTest, FreshContentWaitsWhileScrolledAndAppliesOnceBackAtTop)
{
    Shell shell(true);
    EXPECT_TRUE(shell.view.hasTimer());
    // 500 is well below the top, so the change that follows is held as a pending key rather than
    // refreshing under the reader.
    shell.list->verticalScrollBar()->setValue(500);
    shell.source->emitChanges(QStringLiteral("home"));
    EXPECT_EQ(shell.tabRefreshes.count(), 0);
    EXPECT_EQ(shell.view.pendingKeys().size(), 1);

    // Exactly 2 counts as the top.
    shell.list->verticalScrollBar()->setValue(2);
    testsupport::drainEvents();
    ASSERT_EQ(shell.tabRefreshes.count(), 1);
    EXPECT_EQ(shell.tabRefreshes.at(0).at(0).toInt(), 0);
    shell.list->verticalScrollBar()->setValue(0);
    testsupport::drainEvents();
    // The held change was used up at 2, so reaching 0 refreshes nothing more.
    EXPECT_EQ(shell.tabRefreshes.count(), 1);
}

TEST(PrimaryOfflineStatusTest, MessagesRefreshConversationsNotTheTab)
{
    Shell shell(true, QStringLiteral("/messages"));
    shell.source->emitChanges(QStringLiteral("messages"));
    EXPECT_EQ(shell.conversationRefreshes.count(), 1);
    EXPECT_EQ(shell.tabRefreshes.count(), 0);
    // A change in another section than the one on screen still refreshes its own tab, here index
    // 4.
    shell.source->emitChanges(QStringLiteral("mine"));
    ASSERT_EQ(shell.tabRefreshes.count(), 1);
    EXPECT_EQ(shell.tabRefreshes.at(0).at(0).toInt(), 4);
}

TEST(PrimaryOfflineStatusTest, FailureToastsOnceAndDegradesImages)
{
    Shell shell(true);
    // Declared after shell, so it is destroyed first and takes itself out of the viewport's
    // children; otherwise the viewport would delete an object on the stack.
    QWidget image;
    image.setParent(shell.list->viewport());
    shell.source->failing.insert(QStringLiteral("home"));
    shell.source->emitStateChanged();
    testsupport::drainEvents();
    EXPECT_TRUE(OfflineImageScope::isDegraded(&image));
    ASSERT_TRUE(NuvoToast::current());
    EXPECT_EQ(NuvoToast::current()->message(), PrimaryOfflineStatus::kStaleToast);
    // Closed here so that a visible toast further down could only be a new one.
    NuvoToast::current()->close();

    shell.source->emitStateChanged(); // the notice was handed out already
    testsupport::drainEvents();
    EXPECT_FALSE(NuvoToast::current() && NuvoToast::current()->isVisible());

    shell.source->failing.clear();
    shell.source->emitStateChanged();
    EXPECT_FALSE(OfflineImageScope::isDegraded(&image));
}

TEST(PrimaryOfflineStatusTest, NoToastInTheBackgroundAndNothingOutsideTheFiveLocations)
{
    Shell shell(true);
    shell.view.setForeground(false);
    shell.source->failing.insert(QStringLiteral("home"));
    shell.source->emitStateChanged();
    testsupport::drainEvents();
    // Taking the notice uses it up, so a view in the background must leave it untaken.
    EXPECT_FALSE(shell.source->noticeTaken);

    // A page below /home is no primary location: failing and stale marks for home, and a round
    // trip through the background, must leave it untouched.
    Shell elsewhere(true, QStringLiteral("/home/detail"));
    elsewhere.source->failing.insert(QStringLiteral("home"));
    elsewhere.source->stale.insert(QStringLiteral("home"));
    elsewhere.source->emitStateChanged();
    elsewhere.view.setForeground(false);
    elsewhere.view.setForeground(true);
    testsupport::drainEvents();
    EXPECT_FALSE(elsewhere.view.imageScope()->degraded());
    EXPECT_FALSE(elsewhere.source->noticeTaken);
    EXPECT_TRUE(elsewhere.source->revalidations.isEmpty());
    EXPECT_FALSE(PrimaryOfflineStatus::sectionOf(QStringLiteral("/homes")));
    EXPECT_EQ(PrimaryOfflineStatus::sectionOf(QStringLiteral("/groups"))->tabIndex, 2);
}

TEST(OfflineImageScopeTest, NotifiesOnlyRealChanges)
{
    OfflineImageScope scope;
    QSignalSpy spy(&scope, &OfflineImageScope::degradedChanged);
    // A new scope starts out not degraded, so of the three calls only the first true is a change.
    scope.setDegraded(false);
    scope.setDegraded(true);
    scope.setDegraded(true);
    EXPECT_EQ(spy.count(), 1);
    QWidget orphan;
    EXPECT_FALSE(OfflineImageScope::isDegraded(&orphan));
}

TEST(PrimaryOfflineNoticeTest, AnnouncesItsViewAndDrawsNothing)
{
    auto source = std::make_shared<FakeOfflineStatusSource>(true);
    PrimaryOfflineNotice notice(source, QStringLiteral("groups"), QStringLiteral("groups:joined"));
    EXPECT_EQ(notice.size(), QSize(0, 0));
    // An empty view falls back to the section's own name, hence groups=groups.
    notice.setView(QString());
    EXPECT_EQ(source->shownViews,
        (QStringList { QStringLiteral("groups=groups:joined"), QStringLiteral("groups=groups") }));
}

TEST(RefreshPrimaryPageTest, RunsTheActionInsideFreshReadsOrPlainWithoutCache)
{
    // The cache is switched off on purpose: a source that exists still wraps the action, as
    // freshRuns shows, while a null source runs it plain.
    auto source = std::make_shared<FakeOfflineStatusSource>(false);
    const int viaCache = testsupport::runTask(
        refreshPrimaryPage<int>(source, []() -> QCoro::Task<int> { co_return 7; }), std::chrono::seconds(2));
    EXPECT_EQ(viaCache, 7);
    EXPECT_EQ(source->freshRuns, 1);
    const int plain = testsupport::runTask(
        refreshPrimaryPage<int>(nullptr, []() -> QCoro::Task<int> { co_return 9; }), std::chrono::seconds(2));
    EXPECT_EQ(plain, 9);
}

} // namespace
