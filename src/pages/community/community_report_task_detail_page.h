#pragma once

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>

class CommunityReportTaskDetailViewModel;
class NuvoRebuiltScrollArea;
class PageNavigation;
class ProviderContainer;
struct CommunityReportTaskDetailState;

// "/communities/:community_id/report-tasks/:case_id": one report task with its history, and its answers
// while it waits for the community: hide and hand to the platform, or hand over unchanged.
class CommunityReportTaskDetailPage final : public QWidget {
    Q_OBJECT

public:
    // The container must outlive the page.
    CommunityReportTaskDetailPage(ProviderContainer &container,
        std::unique_ptr<CommunityReportTaskDetailViewModel> viewModel, PageNavigation *navigation, QWidget *parent = nullptr);
    ~CommunityReportTaskDetailPage() override;

    [[nodiscard]] CommunityReportTaskDetailViewModel *viewModel() const { return m_viewModel.get(); }
    // The answer buttons, null while the task cannot be answered.
    [[nodiscard]] QPushButton *hideButton() const { return m_hide; }
    [[nodiscard]] QPushButton *referButton() const { return m_refer; }

private:
    [[nodiscard]] QWidget *buildContent();
    void render(const CommunityReportTaskDetailState &state);
    void answer(const QString &action);

    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<CommunityReportTaskDetailViewModel> m_viewModel;
    NuvoRebuiltScrollArea *m_scroll = nullptr;
    QPointer<QPushButton> m_hide;
    QPointer<QPushButton> m_refer;
    quint64 m_shownMessage = 0;
    // Added on either side of the column on a wide window.
};
