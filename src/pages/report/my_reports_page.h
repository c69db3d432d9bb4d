#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class AppRouter;
class NuvoPagedListBase;
class PageNavigation;
class ProviderContainer;
class QLabel;
class QPushButton;
class QStackedWidget;
class MyReportsViewModel;
struct ReportRecord;

// "/mine/reports": the user's reports, one card each with its status, opening its result.
class MyReportsPage final : public QWidget {
    Q_OBJECT

public:
    // The container must outlive the page.
    MyReportsPage(ProviderContainer &container, std::unique_ptr<MyReportsViewModel> viewModel, PageNavigation *navigation,
        QWidget *parent = nullptr);
    ~MyReportsPage() override;

    // Both report routes: the list and one report's result.
    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] MyReportsViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] NuvoPagedListBase *list() const { return m_list; }

private:
    [[nodiscard]] QWidget *recordCard(const ReportRecord &record);
    void renderStatus();

    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<MyReportsViewModel> m_viewModel;
    QStackedWidget *m_stack = nullptr;
    NuvoPagedListBase *m_list = nullptr;
    QWidget *m_notice = nullptr;
    QWidget *m_error = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_retry = nullptr;
};
