/*
 * Declares a page that owns its view model and mirrors the state in a handful of long-lived
 * widgets. Only the list is replaced over time, by rebuildList, which has to run before
 * renderStatus. openTask uses the container to compare the session identity before and after a
 * visit to a task.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class AppRouter;
class CommunityReportTasksViewModel;
class NuvoPagedListBase;
class NuvoSecondaryTabBar;
class PageNavigation;
class ProviderContainer;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
struct ModerationCase;

// "/communities/:community_id/report-tasks": the community's report tasks by state, each opening its task.
class CommunityReportTasksPage final : public QWidget {
    Q_OBJECT

public:
    // The container must outlive the page.
    CommunityReportTasksPage(ProviderContainer &container, std::unique_ptr<CommunityReportTasksViewModel> viewModel,
        PageNavigation *navigation, QWidget *parent = nullptr);
    ~CommunityReportTasksPage() override;

    // Both report-task routes: the list and one task.
    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] CommunityReportTasksViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] NuvoPagedListBase *list() const { return m_list; }
    [[nodiscard]] NuvoSecondaryTabBar *tabBar() const { return m_tabs; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] QWidget *taskCard(const ModerationCase &task);
    void rebuildList();
    void renderStatus();
    void openTask(qint64 caseId);

    ProviderContainer &m_container;
    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<CommunityReportTasksViewModel> m_viewModel;
    // The store generation m_list was built for. It means nothing while m_list is null, as 0 is
    // only the starting value.
    quint64 m_listGeneration = 0;
    QWidget *m_body = nullptr;
    QStackedWidget *m_stack = nullptr;
    QVBoxLayout *m_listSlot = nullptr;
    NuvoSecondaryTabBar *m_tabs = nullptr;
    // Null until the first rebuildList, and a different widget after each change of generation, so
    // a pointer taken from list() should not be kept.
    NuvoPagedListBase *m_list = nullptr;
    QWidget *m_error = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_retry = nullptr;
    QWidget *m_notice = nullptr;
};
