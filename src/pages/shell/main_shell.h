#pragma once

#include "pages/shell/main_shell_drag.h"
#include "stores/navigation/primary_tab_refresh.h"
#include "stores/navigation/primary_tab_swipe_controller.h"
#include "stores/navigation/primary_tab_swipe_direction.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>

#include <functional>
#include <memory>
#include <optional>

class MainTabBar;
class OfflineStatusSource;
class PrimaryOfflineStatus;
class NuvoPageController;
class NuvoPageView;
class QStackedWidget;
class ShellNavigation;

// The screen that hosts the five primary tabs: one page stack per branch (only the current one is
// shown), the bottom tab bar on the five tab roots, a horizontal drag that moves to the neighbouring
// tab, and a refresh of a tab that is selected again. The exit confirmation is off on this build, so
// the shell never refuses to close.
class MainShell final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBranchCount = 5;
    // A tab change slides to the branch in this time, easing out.
    static constexpr std::chrono::milliseconds kBranchTransition { 240 };

    MainShell(ShellNavigation &navigation, PrimaryTabRefresh *tabRefresh, QWidget *parent = nullptr);
    ~MainShell() override;

    // The branch's own stack of pages; the router fills it.
    [[nodiscard]] QStackedWidget *branchStack(int index) const { return m_branchStacks.value(index); }
    [[nodiscard]] int currentBranchIndex() const;
    // Shows the branch's stack; called by the router after every navigation.
    void showBranch(int index);
    // The path (no query) of the current location.
    void setLocation(const QString &path);
    [[nodiscard]] QString location() const { return m_location; }
    [[nodiscard]] bool isTabBarShown() const;

    void setUnreadBadgeCount(int count);
    // Asked to refresh the message-center summary silently when the messages tab is tapped.
    void setMessageSummaryRefresh(std::function<void()> refresh) { m_refreshMessageSummary = std::move(refresh); }
    // The page cache's window for the offline status view around the tab content (none behaves as switched off).
    void setOfflineStatusSource(std::shared_ptr<OfflineStatusSource> source);
    // Fresh conversations from the page cache: the offline friend list and the conversation list reload.
    void setConversationsRefresh(std::function<void()> refresh) { m_refreshConversations = std::move(refresh); }
    [[nodiscard]] PrimaryOfflineStatus *offlineStatus() const { return m_offline; }

    [[nodiscard]] PrimaryTabSwipeController &swipeController() { return m_swipeController; }
    [[nodiscard]] MainTabBar *tabBar() const { return m_tabBar; }

    // The tap on destination i of the tab bar.
    void selectDestination(int index);
    // The shell's swipe request, from its own drag or from a tab screen through the controller.
    void requestPrimaryTabSwipe(int tab, PrimaryTabSwipeDirection direction);
    // The shell's drag, fed by its event filter (and by tests).
    void beginDrag();
    void updateDrag(double dx);
    void cancelDrag();
    void endDrag();

    [[nodiscard]] static bool shouldShowTabBar(const QString &location);
    [[nodiscard]] static std::optional<int> primarySwipeTarget(
        int currentIndex, PrimaryTabSwipeDirection direction, bool innerTabConsumes);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateTabBarVisibility();
    [[nodiscard]] bool isInBody(const QObject *object) const;

    ShellNavigation &m_navigation;
    QPointer<PrimaryTabRefresh> m_tabRefresh;
    PrimaryTabSwipeController m_swipeController;
    MainShellDrag m_drag;
    QWidget *m_body = nullptr;
    PrimaryOfflineStatus *m_offline = nullptr;
    NuvoPageView *m_branches = nullptr;
    NuvoPageController *m_branchPager = nullptr;
    QList<QStackedWidget *> m_branchStacks;
    MainTabBar *m_tabBar = nullptr;
    QString m_location;
    std::function<void()> m_refreshMessageSummary;
    std::function<void()> m_refreshConversations;
    std::optional<QPoint> m_pressAt;
    QPoint m_lastPointer;
    bool m_mouseDragging = false;
};
