#pragma once

#include "components/report/report_form_screen.h"

#include <qcoro/qcorotask.h>

#include <memory>

class ProviderContainer;
class ReportChatGroupViewModel;
struct ReportChatGroupState;

// "举报群聊": the report of a whole group on the shared report form. Not a route: the group settings push it with
// present() and learn whether the report was filed.
class ReportChatGroupPage final : public ReportFormScreen {
    Q_OBJECT

public:
    ReportChatGroupPage(
        ProviderContainer &container, std::unique_ptr<ReportChatGroupViewModel> viewModel, QWidget *parent = nullptr);
    ~ReportChatGroupPage() override;

    // Shows the page over the context's window and completes with true once the report was filed, false when the
    // user left the page. The container must outlive the page.
    static QCoro::Task<bool> present(QWidget *context, ProviderContainer &container, qint64 chatGroupId);

    [[nodiscard]] ReportChatGroupViewModel *viewModel() const { return m_viewModel.get(); }

private:
    void render(const ReportChatGroupState &state);

    ProviderContainer &m_container;
    std::unique_ptr<ReportChatGroupViewModel> m_viewModel;
};
