/*
 * Connects the shared report form to the view model for reporting a single target, and adds an app
 * bar action that opens the user's report list. Form signals feed the view model, and each state
 * it publishes passes through render() into showState(). The records action is created with the
 * form options, before the page exists, and is looked up by object name afterwards. present()
 * supplies the navigator that action needs and waits for the outcome.
 */
#include "pages/report/report_target_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_app_bar_text_action.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/report/report_rules.h"
#include "viewmodels/report/report_target_view_model.h"

namespace {

// Used both to name the action and to find it again. The two uses must agree, or m_records would
// be null when the constructor connects it and render() changes it.
constexpr QLatin1StringView kReportRecordsName("report-target-records");

ReportFormOptions reportPageFormOptions(const QString &title)
{
    auto *records = new NuvoAppBarTextAction(QStringLiteral("举报记录"));
    records->setObjectName(kReportRecordsName);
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

// The form options read the title from the view model while the parameter still owns it: the base
// class is initialised before m_viewModel takes the pointer over. The view model must not be null.
ReportTargetPage::ReportTargetPage(std::unique_ptr<ReportTargetViewModel> viewModel, QWidget *parent)
    : ReportFormScreen(reportPageFormOptions(viewModel->args().title), parent)
    , m_viewModel(std::move(viewModel))
{
    setObjectName(QStringLiteral("report-target-page"));
    // The form's bar took the action it was given.
    m_records = form()->findChild<NuvoAppBarTextAction *>(kReportRecordsName);

    ReportTargetViewModel *model = m_viewModel.get();
    ReportForm *shown = form();
    connect(shown, &ReportForm::backRequested, this, [this] { close(false); });
    connect(shown, &ReportForm::reasonChanged, model, &ReportTargetViewModel::chooseReason);
    connect(shown, &ReportForm::noteChanged, this, [this] { m_viewModel->setNote(form()->noteText()); });
    connect(shown, &ReportForm::removeEvidenceRequested, model, &ReportTargetViewModel::removeEvidence);
    connect(shown, &ReportForm::addEvidenceRequested, this, [this] { fireAndForget(m_viewModel->pickEvidence(this)); });
    connect(shown, &ReportForm::submitRequested, model, [model] { fireAndForget(model->submit()); });
    connect(m_records, &QPushButton::clicked, this, [this] {
        // Repeats against the current state what render() expresses by hiding or disabling the
        // action, so a click cannot open the list when moderation is off or a submission is
        // running.
        if (!m_viewModel->state().moderationEnabled || m_viewModel->state().submitting)
            return;
        // The guarded pointer yields null if no navigator was set or it has been destroyed since.
        fireAndForget(GuardedNavigation::pushGuarded(m_navigator.data(), QStringLiteral("/mine/reports")));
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
    // Without moderation there is no report list to open, so the action is hidden; during a
    // submission it stays visible but inactive.
    m_records->setVisible(state.moderationEnabled);
    m_records->setEnabled(!state.submitting);
    ReportFormScreenState shown;
    shown.content.selectedReason = state.reasonCode;
    // Only the image bytes go to the form; the view model keeps the evidence entries themselves.
    for (const ReportEvidence &shot : state.evidence)
        shown.content.evidence.append(shot.bytes);
    shown.content.submitting = state.submitting;
    shown.content.picking = state.picking;
    shown.note = state.note;
    shown.messageSerial = state.messageSerial;
    shown.message = state.message;
    shown.filed = state.filed;
    showState(shown);
}

QCoro::Task<bool> ReportTargetPage::present(
    QWidget *context, ProviderContainer &container, ReportTargetArgs args, RouteNavigator *navigator)
{
    auto *page = new ReportTargetPage(std::make_unique<ReportTargetViewModel>(container, std::move(args)));
    // Set before the page is shown, so the records action has its target from the first possible
    // click.
    page->setNavigator(navigator);
    auto presenting = ReportFormScreen::present(context, page);
    const bool filed = co_await std::move(presenting);
    co_return filed;
}
