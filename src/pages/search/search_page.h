#pragma once

#include "utils/action_guard.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class AppRouter;
class AsyncBody;
class NuvoFlowRow;
class PageNavigation;
class ProviderContainer;
class QLabel;
class QToolButton;
class QVBoxLayout;
class SearchField;
class SearchViewModel;
struct SearchViewState;
template<class T> class AsyncValue;

// "/search": the search field (focused at once), the hot keywords and the device's history. A search records
// the keyword and opens its results on the combined tab.
class SearchPage final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kFailedText = QStringLiteral("搜索暂时失败，请重试");

    SearchPage(std::shared_ptr<SearchViewModel> viewModel, PageNavigation *navigation, QWidget *parent = nullptr);
    ~SearchPage() override;

    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] SearchField *field() const { return m_field; }
    // Runs a search of the text through the page's guard.
    QCoro::Task<void> submit(QString text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> submitOnce(QString keyword);
    void render(const AsyncValue<SearchViewState> &state);
    void renderContent(const SearchViewState &state);

    QPointer<PageNavigation> m_navigation;
    std::shared_ptr<SearchViewModel> m_viewModel;
    ActionGuard m_guard;
    SearchField *m_field = nullptr;
    AsyncBody *m_body = nullptr;
    QWidget *m_content = nullptr;
    NuvoFlowRow *m_hot = nullptr;
    QLabel *m_noHot = nullptr;
    QToolButton *m_clear = nullptr;
    QVBoxLayout *m_historyRows = nullptr;
    bool m_focused = false;
};
