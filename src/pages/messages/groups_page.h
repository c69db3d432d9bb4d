#pragma once

#include "stores/navigation/primary_tab_swipe_direction.h"
#include "viewmodels/messages/groups_page_view_model.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class AppRouter;
class ChatGroupCollectionBody;
enum class ChatGroupCollectionScope;
class ChatGroupCollectionViewModel;
class GroupCodeSearchViewModel;
class InnerTabDrag;
class NuvoPageController;
class NuvoPageView;
class NuvoSlidingTabStrip;
class PageNavigation;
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

    // What the route builds for the page: its holder, the holder of each tab's list and, for each search by code,
    // the search's holder (told whether the search still speaks for the session it began in).
    struct Holders final {
        GroupsPageViewModel *page = nullptr;
        std::function<ChatGroupCollectionViewModel *(ChatGroupCollectionScope scope)> list;
        std::function<GroupCodeSearchViewModel *(std::function<bool()> isCurrent)> codeSearch;

        [[nodiscard]] static Holders of(ProviderContainer &container);
    };

    // The page takes the holders as its children.
    GroupsPage(ProviderContainer &container, Holders holders, PageNavigation *navigation,
        QWidget *parent = nullptr);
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
    QPointer<PageNavigation> m_navigation;
    GroupsPageViewModel *m_viewModel = nullptr;
    std::function<GroupCodeSearchViewModel *(std::function<bool()> isCurrent)> m_makeCodeSearch;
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
