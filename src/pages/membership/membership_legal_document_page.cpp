#include "pages/membership/membership_legal_document_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/legal/legal_html_document.h"
#include "components/legal/legal_page_stack.h"
#include "components/membership/membership_view_style.h"
#include "viewmodels/membership/membership_legal_document_view_model.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

MembershipLegalDocumentPage::MembershipLegalDocumentPage(
    ProviderContainer &container, MembershipPurchaseLegalType document, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::make_unique<MembershipLegalDocumentViewModel>(container, document))
{
    setObjectName(QStringLiteral("membership-legal-document-page"));
    m_appBar = new NuvoSecondaryAppBar(m_viewModel->title(), this);
    m_appBar->setLeadingTooltip(QStringLiteral("返回"));
    connect(m_appBar, &NuvoSecondaryAppBar::leadingPressed, this, [this] {
        if (LegalPageStack *stack = LegalPageStack::of(this))
            stack->back();
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_appBar);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_body, 1);
    if (document == MembershipPurchaseLegalType::terms) {
        auto *strip = new QPushButton(QStringLiteral("Apple 标准使用条款（EULA）"), this);
        strip->setObjectName(QStringLiteral("membership-legal-eula"));
        strip->setFlat(true);
        strip->setCursor(Qt::PointingHandCursor);
        const MembershipViewStyle &style = MembershipViewStyle::standard();
        strip->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: %2px; }")
                                 .arg(style.accent.name(QColor::HexArgb))
                                 .arg(style.padding / 2));
        connect(strip, &QPushButton::clicked, this, &MembershipLegalDocumentPage::openEula);
        m_eula = strip;
        column->addWidget(strip, 0, Qt::AlignHCenter);
    }
    connect(m_viewModel.get(), &StateHolderBase::stateChanged, this, &MembershipLegalDocumentPage::render);
    render();
}

MembershipLegalDocumentPage::~MembershipLegalDocumentPage() = default;

QCoro::Task<void> MembershipLegalDocumentPage::show(
    ProviderContainer &container, QWidget *context, MembershipPurchaseLegalType document)
{
    auto presenting = LegalPageStack::present(context, new MembershipLegalDocumentPage(container, document));
    co_await std::move(presenting);
}

NuvoAlertDialog *MembershipLegalDocumentPage::linkFailureDialog() const
{
    auto *dialog = window()->findChild<NuvoAlertDialog *>(QStringLiteral("membership-legal-link-failure"));
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

void MembershipLegalDocumentPage::render()
{
    const MembershipLegalDocumentState &state = m_viewModel->state();
    if (m_content) {
        m_body->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_document = nullptr;
    m_notice = nullptr;
    m_retry = nullptr;
    if (state.html) {
        m_document = new LegalHtmlDocument(*state.html);
        m_content = m_document;
    } else {
        const MembershipViewStyle &style = MembershipViewStyle::standard();
        m_content = new QWidget;
        auto *lines = new QVBoxLayout(m_content);
        lines->addStretch(1);
        m_notice = new NuvoLabel(state.failed ? QStringLiteral("协议暂时无法读取，请重试") : QStringLiteral("正在读取协议"));
        m_notice->setFont(style.notice.font);
        m_notice->setAlignment(Qt::AlignCenter);
        lines->addWidget(m_notice, 0, Qt::AlignHCenter);
        if (state.failed) {
            auto *retry = new QPushButton(QStringLiteral("重新读取"));
            retry->setCursor(Qt::PointingHandCursor);
            connect(retry, &QPushButton::clicked, this, [this] { m_viewModel->retry(); });
            m_retry = retry;
            lines->addWidget(retry, 0, Qt::AlignHCenter);
        }
        lines->addStretch(1);
    }
    m_body->addWidget(m_content, 1);
}

void MembershipLegalDocumentPage::openEula()
{
    if (m_viewModel->openLink(MembershipLegalLink::appleEula))
        return;
    auto *dialog = new NuvoAlertDialog(this);
    dialog->setObjectName(QStringLiteral("membership-legal-link-failure"));
    dialog->setTitle(MembershipLegalLinkOpener::failureTitle());
    dialog->setMessage(MembershipLegalLinkOpener::failureText(MembershipLegalLink::appleEula));
    dialog->addAction(QStringLiteral("我知道了"), NuvoAlertDialog::kConfirmed);
    fireAndForget([](QPointer<NuvoAlertDialog> shown) -> QCoro::Task<void> {
        if (!shown)
            co_return;
        auto choosing = shown->choose();
        (void)co_await std::move(choosing);
    }(dialog));
}
