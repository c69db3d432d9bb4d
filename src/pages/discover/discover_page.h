#pragma once

#include "stores/navigation/primary_tab_swipe_direction.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class PageNavigation;
class PrimaryTabSwipeRegistration;
class InnerTabDrag;
class AppRouter;
class DiscoverTabBody;
class DiscoverViewModel;
class NuvoPageController;
class NuvoPageView;
class NuvoSlidingTabStrip;
class PrimaryPageCache;
class ProviderContainer;
class QProgressBar;
class QToolButton;
class RememberedPrimaryTab;
struct FeedPost;

// The discover tab of the main shell ("/discover"): the inner tabs "广场", "关注" and "我的社区" side by side
// under a sliding tab strip, a thin bar while the shown tab refreshes, and the publish button. It draws the
// discover view model and forwards every intent to it. A horizontal drag of 72 px or more over the tabs moves
// to the neighbouring inner tab; past the first or last one the shell's own drag moves to the neighbouring
// primary tab, since the page tells the shell's swipe controller that no inner tab takes it.
class DiscoverPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPrimaryTab = 1;
    static constexpr int kTabCount = 3;
    static inline const QString kPublishTooltip = QStringLiteral("发布动态");

    DiscoverPage(ProviderContainer &container, PageNavigation *navigation, QWidget *parent = nullptr);
    ~DiscoverPage() override;

    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] NuvoSlidingTabStrip *tabStrip() const { return m_tabs; }
    [[nodiscard]] NuvoPageView *pageView() const { return m_pages; }
    [[nodiscard]] NuvoPageController *pageController() const { return m_controller; }
    [[nodiscard]] DiscoverTabBody *body(int index) const;
    [[nodiscard]] QProgressBar *refreshBar() const { return m_progress; }
    [[nodiscard]] QToolButton *publishButton() const { return m_publish; }
    [[nodiscard]] std::optional<int> pendingTab() const { return m_pendingTab; }

    // A tap on the tab strip: the view model selects the tab and the pages move there over 220 ms.
    void selectTabFromStrip(int index);
    // Whether a neighbouring inner tab takes a swipe that way (then the shell stays on this primary tab).
    [[nodiscard]] bool consumeSwipe(PrimaryTabSwipeDirection direction) const;
    // A press on the page area: a tab animation in progress stops counting, the page shown is selected.
    void pointerDown();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // F5 reloads the shown tab: the desktop form of pulling the list down.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach(std::shared_ptr<DiscoverViewModel> viewModel);
    // The inner tab on screen, or the one a tap is moving to.
    [[nodiscard]] int shownTab() const;
    // Selects the tab on screen in the view model when another one is selected there; true when it had to.
    bool followShownTab();
    void render();
    void onPageChanged(int page);
    void openPath(const QString &path);
    void openPost(const FeedPost &post);
    void retry();
    void restoreTab();
    void placePublishButton();
    void wireBody(DiscoverTabBody *body);

    ProviderContainer &m_container;
    QPointer<PageNavigation> m_navigation;
    std::shared_ptr<DiscoverViewModel> m_viewModel;
    QMetaObject::Connection m_stateConnection;
    NuvoSlidingTabStrip *m_tabs = nullptr;
    QProgressBar *m_progress = nullptr;
    NuvoPageController *m_controller = nullptr;
    NuvoPageView *m_pages = nullptr;
    std::array<DiscoverTabBody *, kTabCount> m_bodies {};
    QToolButton *m_publish = nullptr;
    std::shared_ptr<PrimaryPageCache> m_pageCache;
    std::unique_ptr<RememberedPrimaryTab> m_rememberedTab;
    std::optional<int> m_pendingTab;
    quint64 m_selectionGeneration = 0;
    bool m_initialLoadScheduled = false;
    std::unique_ptr<PrimaryTabSwipeRegistration> m_swipe;
    std::unique_ptr<InnerTabDrag> m_drag;
};
