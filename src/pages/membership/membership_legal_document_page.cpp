/*
 * Shows one legal document in a screen frame whose body switches between loading, error and
 * content. The view model holds the state; each of its changes leads to render(), and the retry
 * button and the licence link lead back into it. show() presents the page on a LegalPageStack,
 * which is also what the back action asks to close it. The free functions at the end open a legal
 * link and show the failure dialog, and the page uses the same dialog for its own link.
 */
#include "pages/membership/membership_legal_document_page.h"

#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/legal/legal_html_document.h"
#include "components/legal/legal_page_stack.h"
#include "components/membership/membership_view_style.h"
#include "providers/provider_container.h"
#include "viewmodels/membership/membership_legal_document_state.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

MembershipLegalDocumentPage::MembershipLegalDocumentPage(
    std::unique_ptr<MembershipLegalDocumentState> viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
{
    setObjectName(QStringLiteral("membership-legal-document-page"));
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = m_viewModel->title();
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, frameOptions);
    m_appBar = frame->appBar();
    // The stack is looked up at the moment of the tap, because the page is constructed before
    // show() presents it. Outside a stack, back does nothing.
    frame->setBackAction([this] {
        if (LegalPageStack *stack = LegalPageStack::of(this))
            stack->back();
    });
    AsyncBody::Options options;
    options.loadingText = QStringLiteral("正在读取协议");
    options.retryLabel = QStringLiteral("重新读取");
    m_body = frame->asyncBody(options);
    connect(m_body, &AsyncBody::retryRequested, this, [this] { m_viewModel->retry(); });
    // Other documents get no bottom bar, and eulaButton() stays null for them.
    if (m_viewModel->document() == MembershipPurchaseLegalType::terms) {
        auto *strip = new QPushButton(QStringLiteral("Apple 标准使用条款（EULA）"));
        strip->setObjectName(QStringLiteral("membership-legal-eula"));
        strip->setFlat(true);
        strip->setCursor(Qt::PointingHandCursor);
        const MembershipViewStyle &style = MembershipViewStyle::standard();
        strip->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: %2px; }")
                                 .arg(style.accent.name(QColor::HexArgb))
                                 .arg(style.padding / 2));
        connect(strip, &QPushButton::clicked, this, &MembershipLegalDocumentPage::openEula);
        m_eula = strip;
        auto *stripRow = new QWidget;
        auto *stripLayout = new QHBoxLayout(stripRow);
        stripLayout->setContentsMargins(0, 0, 0, 0);
        stripLayout->addWidget(strip, 0, Qt::AlignHCenter);
        frame->setBottomBar(stripRow);
    }
    // Connecting reports only later changes, so render() is called once by hand to show the state
    // the view model already has.
    connect(m_viewModel.get(), &StateHolderBase::stateChanged, this, &MembershipLegalDocumentPage::render);
    render();
}

// Defaulted here and not in the header, where MembershipLegalDocumentState is only declared: the
// unique_ptr needs the complete type to delete it.
MembershipLegalDocumentPage::~MembershipLegalDocumentPage() = default;

// The page owns the new view model, so both live and end together. The task finishes when the
// presentation does.
QCoro::Task<void> MembershipLegalDocumentPage::show(
    ProviderContainer &container, QWidget *context, MembershipPurchaseLegalType document)
{
    auto *page = new MembershipLegalDocumentPage(std::make_unique<MembershipLegalDocumentState>(container, document));
    auto presenting = LegalPageStack::present(context, page);
    co_await std::move(presenting);
}

// Searches from the window down, as the dialog need not be a child of this page. The visibility
// check leaves out a dialog that is closed but not yet deleted.
NuvoAlertDialog *MembershipLegalDocumentPage::linkFailureDialog() const
{
    auto *dialog = window()->findChild<NuvoAlertDialog *>(QStringLiteral("membership-legal-link-failure"));
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

QString MembershipLegalDocumentPage::noticeText() const
{
    switch (m_body->status()) {
    case AsyncBody::Status::loading:
        return QStringLiteral("正在读取协议");
    case AsyncBody::Status::error:
        return m_body->messageView()->text();
    case AsyncBody::Status::data:
        break;
    }
    return {};
}

QAbstractButton *MembershipLegalDocumentPage::retryButton() const
{
    return m_body->status() == AsyncBody::Status::error ? m_body->messageView()->actionButton() : nullptr;
}

// A document wins over the failed flag, and with neither the page counts as loading. m_document is
// reset in the other two cases so that documentView() does not hand out a view that is no longer
// shown.
void MembershipLegalDocumentPage::render()
{
    const MembershipLegalDocumentView &state = m_viewModel->state();
    if (state.html) {
        // A new view is built on every state change that carries html, so pointers from
        // documentView() should not be kept across changes.
        m_document = new LegalHtmlDocument(*state.html);
        m_body->showContent(m_document);
    } else if (state.failed) {
        m_document = nullptr;
        m_body->showError(QStringLiteral("协议暂时无法读取，请重试"));
    } else {
        m_document = nullptr;
        m_body->showLoading();
    }
}

// The dialog runs as a detached task because a click handler cannot await it.
void MembershipLegalDocumentPage::openEula()
{
    if (!m_viewModel->openLink(MembershipLegalLink::appleEula))
        fireAndForget(showMembershipLegalLinkFailure(this, MembershipLegalLink::appleEula));
}

// Without a context there is nothing to show the dialog over, so the task completes at once. The
// answer is dropped, since the dialog has a single action.
QCoro::Task<void> showMembershipLegalLinkFailure(QWidget *context, MembershipLegalLink link)
{
    if (!context)
        co_return;
    const QPointer<NuvoAlertDialog> dialog(new NuvoAlertDialog(context));
    dialog->setObjectName(QStringLiteral("membership-legal-link-failure"));
    dialog->setTitle(MembershipLegalLinkOpener::failureTitle());
    dialog->setMessage(MembershipLegalLinkOpener::failureText(link));
    dialog->addAction(QStringLiteral("我知道了"), NuvoAlertDialog::kConfirmed);
    auto choosing = dialog->choose();
    (void)co_await std::move(choosing);
}

QCoro::Task<void> openMembershipLegalLink(QWidget *context, ProviderContainer &container, MembershipLegalLink link)
{
    // Tracks the context across the call to the opener; if it has been destroyed by then, the
    // failure is not shown.
    const QPointer<QWidget> guard(context);
    // The container is used only here, before the first suspension, so the reference need not stay
    // valid while the dialog is open.
    const bool opened = container.read(membershipLegalLinkOpenerProvider)->open(link);
    if (opened || !guard)
        co_return;
    auto showing = showMembershipLegalLinkFailure(guard, link);
    co_await std::move(showing);
}
