#pragma once

#include "stores/navigation/primary_tab_swipe_direction.h"
#include "viewmodels/messages/groups_page_view_model.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class AppRouter;
class ChatGroupCollectionBody;
class InnerTabDrag;
class NuvoPageController;
class NuvoPageView;
class NuvoSlidingTabStrip;
class PrimaryPageCache;
class PrimaryTabSwipeRegistration;
class ProviderContainer;
class QLineEdit;
class QToolButton;
class RememberedPrimaryTab;

// The groups tab of the main shell ("/groups"): the inner tabs "已加入", "我管理" and "推荐" under a white header
// with the sliding tab strip, the action button ("按群号查找", "发起群聊", "群申请") and one search field whose text
// all three lists filter by. A drag over the lists moves between the inner tabs; past the first or last one the
// shell's own drag moves to the neighbouring primary tab.
class GroupsPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPrimaryTab = 2;
    static inline const QString kCreateLocation = QStringLiteral("/chat-groups/create");
    static inline const QString kInvitationsLocation = QStringLiteral("/chat-group-invitations");
    static inline const QString kScanLocation = QStringLiteral("/messages/scan");

    enum class Action { create = 0, scan = 1, invitations = 2, find = 3 };

    GroupsPage(ProviderContainer &container, QPointer<AppRouter> router, QWidget *parent = nullptr);
    ~GroupsPage() override;

    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] GroupsPageViewModel &viewModel() const { return *m_viewModel; }
    [[nodiscard]] NuvoSlidingTabStrip *tabStrip() const { return m_tabs; }
    [[nodiscard]] NuvoPageView *pageView() const { return m_pages; }
    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] QToolButton *clearButton() const { return m_clear; }
    [[nodiscard]] QToolButton *actionButton() const { return m_actions; }
    [[nodiscard]] ChatGroupCollectionBody *body(GroupsTabKind kind) const { return m_bodies[int(kind)]; }

    // A tap on a label: remembered, and the pages move there over 220 ms unless it is the tab shown.
    void selectTab(GroupsTabKind kind);
    [[nodiscard]] bool consumeSwipe(PrimaryTabSwipeDirection direction) const;
    // Opens the action menu and runs the chosen action.
    QCoro::Task<void> openActionMenu();
    // Runs one action of the menu.
    void runAction(Action action);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    void render();
    void onPageChanged(int page);
    void restoreTab();
    void applyRefreshGeneration();
    void push(const QString &location);
    QCoro::Task<void> searchByCode();

    ProviderContainer &m_container;
    QPointer<AppRouter> m_router;
    GroupsPageViewModel *m_viewModel = nullptr;
    NuvoSlidingTabStrip *m_tabs = nullptr;
    QToolButton *m_actions = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clear = nullptr;
    NuvoPageController *m_controller = nullptr;
    NuvoPageView *m_pages = nullptr;
    std::array<ChatGroupCollectionBody *, GroupsPageViewModel::kTabCount> m_bodies {};
    std::shared_ptr<PrimaryPageCache> m_pageCache;
    std::unique_ptr<RememberedPrimaryTab> m_rememberedTab;
    std::unique_ptr<PrimaryTabSwipeRegistration> m_swipe;
    std::unique_ptr<InnerTabDrag> m_drag;
};
