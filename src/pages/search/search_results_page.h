#pragma once

#include "api/search/search_scope.h"
#include "utils/action_guard.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class AppRouter;
class NuvoSecondaryTabView;
class PageNavigation;
class ProviderContainer;
class SearchField;
class SearchResultsTab;
class SearchResultsTabViewModel;
class SearchResultsViewModel;

// "/search/results?keyword=&scope=": what a search found on four kept tabs (综合, 内容, UP主, 社区), each built when
// first shown. A new search from the field keeps the page, its tabs and the visible tab; every built tab
// loads the new keyword.
class SearchResultsPage final : public QWidget {
    Q_OBJECT

public:
    // A tab's holder for the keyword searched and the tab's scope, made when the tab is first shown.
    using TabHolder = std::function<std::unique_ptr<SearchResultsTabViewModel>(const QString &keyword, SearchScope scope)>;

    // The page draws the holder's keyword and scope; the container (for the tabs) must outlive the page.
    SearchResultsPage(ProviderContainer &container, PageNavigation *navigation,
        std::unique_ptr<SearchResultsViewModel> viewModel, TabHolder tabHolder, QWidget *parent = nullptr);
    ~SearchResultsPage() override;

    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] SearchField *field() const { return m_field; }
    [[nodiscard]] NuvoSecondaryTabView *tabs() const { return m_tabs; }
    // The tab of the scope once built; else null.
    [[nodiscard]] SearchResultsTab *tab(SearchScope scope) const;
    QCoro::Task<void> submit(QString text);

private:
    void switchScope(SearchScope scope);

    ProviderContainer &m_container;
    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<SearchResultsViewModel> m_viewModel;
    TabHolder m_tabHolder;
    ActionGuard m_guard;
    SearchField *m_field = nullptr;
    NuvoSecondaryTabView *m_tabs = nullptr;
    QList<QPointer<SearchResultsTab>> m_built;
};
