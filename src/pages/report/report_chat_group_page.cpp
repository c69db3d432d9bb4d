#include "pages/report/report_chat_group_page.h"

#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_toast.h"
#include "components/legal/legal_page_stack.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/report/report_form.h"
#include "platform/media/image_picker.h"
#include "platform/media/image_picker_provider.h"
#include "providers/provider_container.h"
#include "viewmodels/report/report_chat_group_view_model.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

ReportFormOptions reportChatGroupFormOptions()
{
    ReportFormOptions options;
    options.title = QStringLiteral("举报群聊");
    options.hasBack = true;
    options.reasons = ReportChatGroupViewModel::reasons();
    options.maxEvidence = ReportChatGroupViewModel::kMaxEvidence;
    options.noteLabel = QStringLiteral("补充说明（可选）");
    options.evidenceHint = QStringLiteral("可选，最多 3 张，每张不超过 5MB；支持 JPG、PNG");
    return options;
}

} // namespace

ReportChatGroupPage::ReportChatGroupPage(ProviderContainer &container, qint64 chatGroupId, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_viewModel(std::make_unique<ReportChatGroupViewModel>(container, chatGroupId))
{
    setObjectName(QStringLiteral("report-chat-group-page"));
    m_form = new ReportForm(reportChatGroupFormOptions(), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_form);

    ReportChatGroupViewModel *model = m_viewModel.get();
    connect(m_form, &ReportForm::backRequested, this, [this] {
        if (!m_viewModel->state().submitting)
            close(false);
    });
    connect(m_form, &ReportForm::reasonChanged, model, &ReportChatGroupViewModel::chooseReason);
    connect(m_form, &ReportForm::noteChanged, this, [this] { m_viewModel->setNote(m_form->noteText()); });
    connect(m_form, &ReportForm::removeEvidenceRequested, model, &ReportChatGroupViewModel::removeEvidence);
    connect(m_form, &ReportForm::addEvidenceRequested, this, [this] {
        const QPointer<ReportChatGroupPage> self(this);
        ProviderContainer *container = &m_container;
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
    connect(m_form, &ReportForm::submitRequested, model, [model] { fireAndForget(model->submit()); });
    m_viewModel->subscribe(this, [this](const ReportChatGroupState &state) { render(state); });
}

ReportChatGroupPage::~ReportChatGroupPage() = default;

void ReportChatGroupPage::render(const ReportChatGroupState &state)
{
    ReportFormContent content;
    content.selectedReason = state.reasonCode;
    for (const ChatGroupReportEvidence &shot : state.evidence)
        content.evidence.append(shot.bytes);
    content.submitting = state.submitting;
    content.picking = state.picking;
    m_form->setContent(content);
    if (m_form->noteText() != state.note)
        m_form->setNoteText(state.note);
    m_form->setNoteLabel(state.reasonCode == u"other" ? QStringLiteral("补充说明（必填）") : QStringLiteral("补充说明（可选）"));
    m_form->appBar()->setEnabled(!state.submitting);
    if (state.messageSerial != m_shownMessage) {
        m_shownMessage = state.messageSerial;
        NuvoToast::show(this, state.message);
    }
    if (state.filed)
        close(true);
}

void ReportChatGroupPage::close(bool filed)
{
    if (m_closed)
        return;
    m_closed = true;
    Q_EMIT finished(filed);
    hide();
    deleteLater();
}

QCoro::Task<bool> ReportChatGroupPage::present(QWidget *context, ProviderContainer &container, qint64 chatGroupId)
{
    auto *page = new ReportChatGroupPage(container, chatGroupId);
    Completer<bool> result;
    QObject::connect(page, &ReportChatGroupPage::finished, [result](bool filed) mutable { result.complete(filed); });
    QObject::connect(page, &QObject::destroyed, [result]() mutable { result.complete(false); });
    LegalPageStack::open(context, page);
    auto waiting = result.future();
    const bool filed = co_await std::move(waiting);
    co_return filed;
}
