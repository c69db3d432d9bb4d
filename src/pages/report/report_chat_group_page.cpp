/*
 * Connects the shared report form to the view model that reports a whole chat group. The form's
 * signals become view model calls, and each new state comes back through render(), which
 * translates it for showState(). Picking images takes a detour: the view model sets the limit and
 * calls back into the page, which opens the platform picker. present() builds page and view model
 * together and waits for the outcome.
 */
#include "pages/report/report_chat_group_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "platform/media/image_picker.h"
#include "platform/media/image_picker_provider.h"
#include "providers/provider_container.h"
#include "viewmodels/report/report_chat_group_view_model.h"

#include <QPointer>

namespace {

ReportFormOptions reportChatGroupFormOptions()
{
    ReportFormOptions options;
    options.title = QStringLiteral("举报群聊");
    options.hasBack = true;
    options.reasons = ReportChatGroupViewModel::reasons();
    options.maxEvidence = ReportChatGroupViewModel::kMaxEvidence;
    // Only the starting text; render() sets the label again from the chosen reason.
    options.noteLabel = QStringLiteral("补充说明（可选）");
    options.evidenceHint = QStringLiteral("可选，最多 3 张，每张不超过 5MB；支持 JPG、PNG");
    return options;
}

} // namespace

ReportChatGroupPage::ReportChatGroupPage(
    ProviderContainer &container, std::unique_ptr<ReportChatGroupViewModel> viewModel, QWidget *parent)
    : ReportFormScreen(reportChatGroupFormOptions(), parent)
    , m_container(container)
    , m_viewModel(std::move(viewModel))
{
    setObjectName(QStringLiteral("report-chat-group-page"));
    ReportChatGroupViewModel *model = m_viewModel.get();
    ReportForm *shown = form();
    // Back is ignored while a submission runs, since closing then would answer false for a report
    // that may still be filed.
    connect(shown, &ReportForm::backRequested, this, [this] {
        if (!m_viewModel->state().submitting)
            close(false);
    });
    connect(shown, &ReportForm::reasonChanged, model, &ReportChatGroupViewModel::chooseReason);
    connect(shown, &ReportForm::noteChanged, this, [this] { m_viewModel->setNote(form()->noteText()); });
    connect(shown, &ReportForm::removeEvidenceRequested, model, &ReportChatGroupViewModel::removeEvidence);
    connect(shown, &ReportForm::addEvidenceRequested, this, [this] {
        const QPointer<ReportChatGroupPage> self(this);
        ProviderContainer *container = &m_container;
        // The page can disappear before the picker is wanted, so the callback holds a guarded
        // pointer and answers with an empty list when the page is gone. Both captures are read for
        // the last time before the co_await, so the resumed coroutine does not depend on the
        // lambda object.
        fireAndForget(m_viewModel->pickEvidence([self, container](int limit) -> QCoro::Task<QList<PickedImageFile>> {
            if (!self)
                co_return {};
            ImagePickRequest request;
            request.limit = limit;
            request.imageQuality = ReportChatGroupViewModel::kPickQuality;
            request.title = QStringLiteral("选择截图");
            auto picking = container->read(imagePickerProvider)->pickImages(self, request);
            co_return co_await std::move(picking);
        }));
    });
    connect(shown, &ReportForm::submitRequested, model, [model] { fireAndForget(model->submit()); });
    m_viewModel->subscribe(this, [this](const ReportChatGroupState &state) { render(state); });
}

ReportChatGroupPage::~ReportChatGroupPage() = default;

void ReportChatGroupPage::render(const ReportChatGroupState &state)
{
    // The note becomes mandatory for the reason "other", and the label follows each change of
    // reason in both directions.
    form()->setNoteLabel(
        state.reasonCode == u"other" ? QStringLiteral("补充说明（必填）") : QStringLiteral("补充说明（可选）"));
    // Matches the back handler's check: the bar is inactive for as long as the submission runs.
    form()->appBar()->setEnabled(!state.submitting);
    ReportFormScreenState shown;
    shown.content.selectedReason = state.reasonCode;
    // The form receives just the image bytes; the rest of each evidence entry stays with the view
    // model.
    for (const ChatGroupReportEvidence &shot : state.evidence)
        shown.content.evidence.append(shot.bytes);
    shown.content.submitting = state.submitting;
    shown.content.picking = state.picking;
    shown.note = state.note;
    shown.messageSerial = state.messageSerial;
    shown.message = state.message;
    shown.filed = state.filed;
    showState(shown);
}

QCoro::Task<bool> ReportChatGroupPage::present(QWidget *context, ProviderContainer &container, qint64 chatGroupId)
{
    // Created without a parent and handed to the shared present(), whose answer is returned
    // unchanged.
    auto *page = new ReportChatGroupPage(container, std::make_unique<ReportChatGroupViewModel>(container, chatGroupId));
    auto presenting = ReportFormScreen::present(context, page);
    const bool filed = co_await std::move(presenting);
    co_return filed;
}
