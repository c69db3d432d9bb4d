#include "pages/report/report_target_page.h"

#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_toast.h"
#include "components/legal/legal_page_stack.h"
#include "components/report/report_form.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/report/report_rules.h"
#include "viewmodels/report/report_target_view_model.h"

#include <QVBoxLayout>

namespace {

const QString kReportRecordsLocation = QStringLiteral("/mine/reports");

ReportFormOptions reportPageFormOptions(const QString &title, NuvoAppBarTextAction *records)
{
    ReportFormOptions options;
    options.title = title;
    options.hasBack = true;
    options.trailingActions = { records };
    for (const ReportReason &reason : ReportRules::reasons())
        options.reasons.append({ reason.code, reason.label });
    options.maxEvidence = ReportRules::kMaxEvidence;
    options.noteLabel = QStringLiteral("补充说明（可选）");
    options.evidenceHint = QStringLiteral("可选，最多 3 张，每张不超过 5MB");
    return options;
}

} // namespace

ReportTargetPage::ReportTargetPage(ProviderContainer &container, ReportTargetArgs args, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("report-target-page"));
    const QString title = args.title;
    m_viewModel = std::make_unique<ReportTargetViewModel>(container, std::move(args));

    m_records = new NuvoAppBarTextAction(QStringLiteral("举报记录"));
    m_records->setObjectName(QStringLiteral("report-target-records"));
    m_form = new ReportForm(reportPageFormOptions(title, m_records), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_form);

    ReportTargetViewModel *model = m_viewModel.get();
    connect(m_form, &ReportForm::backRequested, this, [this] { close(false); });
    connect(m_form, &ReportForm::reasonChanged, model, &ReportTargetViewModel::chooseReason);
    connect(m_form, &ReportForm::noteChanged, this, [this] { m_viewModel->setNote(m_form->noteText()); });
    connect(m_form, &ReportForm::removeEvidenceRequested, model, &ReportTargetViewModel::removeEvidence);
    connect(m_form, &ReportForm::addEvidenceRequested, this, [this] { fireAndForget(m_viewModel->pickEvidence(this)); });
    connect(m_form, &ReportForm::submitRequested, model, [model] { fireAndForget(model->submit()); });
    connect(m_records, &QPushButton::clicked, this, [this] {
        if (!m_viewModel->state().moderationEnabled || m_viewModel->state().submitting)
            return;
        fireAndForget(GuardedNavigation::pushGuarded(m_navigator.data(), kReportRecordsLocation));
    });
    m_viewModel->subscribe(this, [this](const ReportTargetState &state) { render(state); });
}

ReportTargetPage::~ReportTargetPage() = default;

void ReportTargetPage::setNavigator(RouteNavigator *navigator)
{
    m_navigator = navigator;
}

void ReportTargetPage::render(const ReportTargetState &state)
{
    ReportFormContent content;
    content.selectedReason = state.reasonCode;
    for (const ReportEvidence &shot : state.evidence)
        content.evidence.append(shot.bytes);
    content.submitting = state.submitting;
    content.picking = state.picking;
    m_form->setContent(content);
    m_form->setNoteText(state.note);
    m_records->setVisible(state.moderationEnabled);
    m_records->setEnabled(!state.submitting);
    if (state.messageSerial != m_shownMessage) {
        m_shownMessage = state.messageSerial;
        NuvoToast::show(this, state.message);
    }
    if (state.filed)
        close(true);
}

void ReportTargetPage::close(bool filed)
{
    if (m_closed)
        return;
    m_closed = true;
    Q_EMIT finished(filed);
    hide();
    deleteLater();
}

QCoro::Task<bool> ReportTargetPage::present(
    QWidget *context, ProviderContainer &container, ReportTargetArgs args, RouteNavigator *navigator)
{
    auto *page = new ReportTargetPage(container, std::move(args));
    page->setNavigator(navigator);
    Completer<bool> result;
    // Leaving the page any other way (back key, its layer closing with the opener) answers false.
    QObject::connect(page, &ReportTargetPage::finished, [result](bool filed) mutable { result.complete(filed); });
    QObject::connect(page, &QObject::destroyed, [result]() mutable { result.complete(false); });
    LegalPageStack::open(context, page);
    auto waiting = result.future();
    const bool filed = co_await std::move(waiting);
    co_return filed;
}
