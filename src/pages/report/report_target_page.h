#pragma once

#include "components/report/report_form_screen.h"
#include "viewmodels/report/report_target_args.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class NuvoAppBarTextAction;
class ProviderContainer;
class ReportTargetViewModel;
class RouteNavigator;
struct ReportTargetState;

// The screen on which a user files a report against a post, a comment, a community or a chat message. It is
// not a route: a reporting screen pushes it with present() and learns whether the report was filed.
class ReportTargetPage final : public ReportFormScreen {
    Q_OBJECT

public:
    // What the reporting screen shows once the page answered true.
    static inline const QString kFiledToast = QStringLiteral("举报已提交，平台会尽快处理");

    explicit ReportTargetPage(std::unique_ptr<ReportTargetViewModel> viewModel, QWidget *parent = nullptr);
    ~ReportTargetPage() override;

    // Shows the page over the context's window (or on the page stack the context sits in) and completes with
    // true once the report was filed, false when the user left the page. The navigator, when given, opens the
    // report list. The container must outlive the page.
    static QCoro::Task<bool> present(
        QWidget *context, ProviderContainer &container, ReportTargetArgs args, RouteNavigator *navigator = nullptr);

    void setNavigator(RouteNavigator *navigator);

    [[nodiscard]] ReportTargetViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] NuvoAppBarTextAction *recordsAction() const { return m_records; }

private:
    void render(const ReportTargetState &state);

    std::unique_ptr<ReportTargetViewModel> m_viewModel;
    QPointer<RouteNavigator> m_navigator;
    NuvoAppBarTextAction *m_records = nullptr;
};
