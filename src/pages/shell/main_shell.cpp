#include "pages/shell/main_shell.h"

#include "components/common/nuvo_page_controller.h"
#include "components/common/nuvo_page_view.h"
#include "components/offline/primary_offline_status.h"
#include "pages/shell/main_tab_bar.h"
#include "pages/shell/main_tab_bar_style.h"
#include "pages/shell/shell_navigation.h"
#include "routes/route_table.h"
#include "stores/offline/offline_status_source.h"
#include "stores/navigation/primary_swipe_editing.h"
#include "stores/navigation/primary_tab_refresh.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

MainShell::MainShell(ShellNavigation &navigation, PrimaryTabRefresh *tabRefresh, QWidget *parent)
    : QWidget(parent)
    , m_navigation(navigation)
    , m_tabRefresh(tabRefresh)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    // The branches side by side, one page wide; a tab change slides to its branch, the user cannot swipe them.
    m_branchPager = new NuvoPageController(m_navigation.currentBranchIndex(), this);
    m_branches = new NuvoPageView;
    m_branches->setObjectName(QStringLiteral("primary-branch-page-view"));
    m_branches->setUserScrollable(false);
    // The tab content sits inside the offline status view, which asks the page cache to re-check it.
    m_offline = new PrimaryOfflineStatus(m_location, m_branches, m_body);
    bodyLayout->addWidget(m_offline);
    connect(m_offline, &PrimaryOfflineStatus::backgroundTabRefreshRequested, this, [this](int tab) {
        if (m_tabRefresh)
            m_tabRefresh->requestRefresh(tab, true);
    });
    connect(m_offline, &PrimaryOfflineStatus::conversationsRefreshRequested, this, [this] {
        if (m_refreshConversations)
            m_refreshConversations();
    });
    for (int index = 0; index < kBranchCount; ++index) {
        auto *stack = new QStackedWidget(m_branches);
        stack->setObjectName(QStringLiteral("primary-branch-%1").arg(index));
        stack->hide();
        m_branchStacks.append(stack);
    }
    m_branches->setPages(kBranchCount, [this](int index) -> QWidget * { return m_branchStacks.value(index); });
    m_branches->setController(m_branchPager);
    layout->addWidget(m_body, 1);

    m_tabBar = new MainTabBar(this);
    layout->addWidget(m_tabBar);
    connect(m_tabBar, &MainTabBar::destinationSelected, this, &MainShell::selectDestination);

    m_swipeController.setRequestHandler(
        [this](int tab, PrimaryTabSwipeDirection direction) { requestPrimaryTabSwipe(tab, direction); });
    qApp->installEventFilter(this);
    updateTabBarVisibility();
}

MainShell::~MainShell()
{
    // Tab screens may outlive this shell by a moment (deferred deletion); they must not reach it.
    m_swipeController.setRequestHandler({});
}

int MainShell::currentBranchIndex() const
{
    return m_navigation.currentBranchIndex();
}

void MainShell::showBranch(int index)
{
    if (index < 0 || index >= kBranchCount)
        return;
    const std::optional<qreal> position = m_branchPager->page();
    if (!position || *position != index)
        m_branchPager->animateToPage(index, kBranchTransition);
    m_tabBar->setCurrentIndex(index);
}

void MainShell::setOfflineStatusSource(std::shared_ptr<OfflineStatusSource> source)
{
    m_offline->setSource(std::move(source));
}

void MainShell::setLocation(const QString &path)
{
    m_location = path;
    m_offline->setLocation(path);
    updateTabBarVisibility();
}

bool MainShell::shouldShowTabBar(const QString &location)
{
    return RouteTable::branchRoots().contains(location);
}

bool MainShell::isTabBarShown() const
{
    return shouldShowTabBar(m_location);
}

void MainShell::setUnreadBadgeCount(int count)
{
    m_tabBar->setBadgeCount(count);
}

void MainShell::updateTabBarVisibility()
{
    // The tabs keep working in a window too short for the bar; only the bar goes.
    const MainTabBarStyle style = MainTabBarStyle::fromTheme();
    const bool roomy = width() > 1 && height() >= style.minimumHeight;
    m_tabBar->setVisible(isTabBarShown() && roomy);
}

void MainShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateTabBarVisibility();
}

void MainShell::selectDestination(int index)
{
    if (index == MainTabBar::kMessagesTab && m_refreshMessageSummary)
        m_refreshMessageSummary();
    const bool reselected = index == currentBranchIndex();
    if (reselected && m_tabRefresh)
        m_tabRefresh->requestRefresh(index);
    m_navigation.goBranch(index, reselected);
}

std::optional<int> MainShell::primarySwipeTarget(int currentIndex, PrimaryTabSwipeDirection direction, bool innerTabConsumes)
{
    if (innerTabConsumes)
        return std::nullopt;
    if (direction == PrimaryTabSwipeDirection::left && currentIndex < kBranchCount - 1)
        return currentIndex + 1;
    if (direction == PrimaryTabSwipeDirection::right && currentIndex > 0)
        return currentIndex - 1;
    return std::nullopt;
}

void MainShell::requestPrimaryTabSwipe(int tab, PrimaryTabSwipeDirection direction)
{
    if (isPrimarySwipeEditing() || !isTabBarShown() || tab != currentBranchIndex())
        return;
    const auto target = primarySwipeTarget(tab, direction, m_swipeController.innerTabConsumes(tab, direction));
    if (target)
        m_navigation.goBranch(*target, false);
}

void MainShell::beginDrag()
{
    m_drag.start(currentBranchIndex(), isTabBarShown(), isPrimarySwipeEditing());
}

void MainShell::updateDrag(double dx)
{
    m_drag.update(dx, isPrimarySwipeEditing());
}

void MainShell::cancelDrag()
{
    m_drag.cancel();
}

void MainShell::endDrag()
{
    const auto direction = m_drag.end(currentBranchIndex(), isTabBarShown(), isPrimarySwipeEditing());
    if (direction)
        requestPrimaryTabSwipe(currentBranchIndex(), *direction);
}

bool MainShell::isInBody(const QObject *object) const
{
    for (const QObject *at = object; at; at = at->parent()) {
        if (at == m_body)
            return true;
    }
    return false;
}

bool MainShell::eventFilter(QObject *watched, QEvent *event)
{
    // Watches the mouse over the body without taking it: the pages below still get every event.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    if (!isVisible() || !watched->isWidgetType() || !isInBody(watched))
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint at = mouse->globalPosition().toPoint();
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        m_pressAt = at;
        m_lastPointer = at;
        m_mouseDragging = false;
    } else if (type == QEvent::MouseMove && m_pressAt && (mouse->buttons() & Qt::LeftButton)) {
        const QPoint moved = at - *m_pressAt;
        if (!m_mouseDragging && std::abs(moved.x()) >= QApplication::startDragDistance()
            && std::abs(moved.x()) > std::abs(moved.y())) {
            m_mouseDragging = true;
            beginDrag();
            updateDrag(moved.x());
        } else if (m_mouseDragging) {
            updateDrag(at.x() - m_lastPointer.x());
        }
        m_lastPointer = at;
    } else if (type == QEvent::MouseButtonRelease && m_pressAt) {
        if (m_mouseDragging)
            endDrag();
        m_pressAt.reset();
        m_mouseDragging = false;
    }
    return false;
}
