/*
 * Declares the widget that binds one results view model to a stack of two views, a paged list and
 * a message. The tab owns the view model, is told of a new keyword through setKeyword(), and asks
 * its parent page to change scope through the callback passed in.
 */
#pragma once

#include "api/search/search_scope.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class CommunitySummaryCard;
class NuvoPagedListBase;
class PageNavigation;
class ProviderContainer;
class QStackedWidget;
class SearchMessageView;
class SearchResultsTabViewModel;
struct SearchResultRow;

// One tab of the results page: the rows of its holder, or a message while there are none to show.
class SearchResultsTab final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kFailedText = QStringLiteral("搜索失败，请稍后重试");
    static inline const QString kReloadText = QStringLiteral("重新加载");
    static inline const QString kEmptyKeywordText = QStringLiteral("请输入搜索关键词");
    static inline const QString kNoResultsText = QStringLiteral("暂未找到相关结果");

    using SwitchScope = std::function<void(SearchScope)>;

    // The results page builds the tab's holder for the tab's scope.
    SearchResultsTab(ProviderContainer &container, PageNavigation *navigation,
        std::unique_ptr<SearchResultsTabViewModel> viewModel, SwitchScope switchScope, QWidget *parent = nullptr);
    ~SearchResultsTab() override;

    [[nodiscard]] SearchResultsTabViewModel *viewModel() const { return m_viewModel.get(); }
    // The pointer changes whenever the store is replaced, and the previous list is deleted soon
    // after, so callers should fetch it again and not keep it.
    [[nodiscard]] NuvoPagedListBase *list() const { return m_list; }
    [[nodiscard]] SearchMessageView *message() const { return m_message; }
    void setKeyword(const QString &keyword);
    void reload();

private:
    void buildList();
    void renderStatus();
    [[nodiscard]] QWidget *rowWidget(const SearchResultRow &row);
    void open(const QString &location);

    ProviderContainer &m_container;
    QPointer<PageNavigation> m_navigation;
    SwitchScope m_switchScope;
    std::unique_ptr<SearchResultsTabViewModel> m_viewModel;
    QStackedWidget *m_stack = nullptr;
    SearchMessageView *m_message = nullptr;
    // Held by its base type because the list itself is a template on the row type, known only in
    // the source file.
    NuvoPagedListBase *m_list = nullptr;
    QHash<qint64, QPointer<CommunitySummaryCard>> m_communityCards;
    // Serial of the last toast shown; starting at 0, a state that still has serial 0 shows none.
    quint64 m_shownSnack = 0;
};
