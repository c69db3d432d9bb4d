#include "pages/legal/privacy_local_document_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_spinner.h"
#include "components/legal/legal_html_document.h"
#include "components/common/async_body_notice.h"
#include "components/legal/legal_page_stack.h"
#include "components/legal/legal_page_style.h"

#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

QWidget *centredSpinner()
{
    const LegalPageStyle &style = LegalPageStyle::standard();
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->addStretch(1);
    layout->addWidget(new NuvoSpinner(style.spinnerSize, style.spinnerStroke, style.accent, holder), 0, Qt::AlignHCenter);
    layout->addStretch(1);
    holder->setObjectName(QStringLiteral("legal-loading"));
    return holder;
}

} // namespace

PrivacyLocalDocumentPage::PrivacyLocalDocumentPage(
    const QString &title, const QString &assetPath, LegalAssetTextLoader loader, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("privacy-local-document-page"));
    m_appBar = new NuvoSecondaryAppBar(title, this);
    connect(m_appBar, &NuvoSecondaryAppBar::leadingPressed, this, [this] {
        if (LegalPageStack *stack = LegalPageStack::of(this))
            stack->back();
    });
    auto *bodyHost = new QWidget(this);
    m_body = new QStackedLayout(bodyHost);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_appBar);
    column->addWidget(bodyHost, 1);
    showBody(centredSpinner());
    fireAndForget(load(assetPath, std::move(loader)));
}

QWidget *PrivacyLocalDocumentPage::bodyView() const
{
    return m_body->currentWidget();
}

void PrivacyLocalDocumentPage::showBody(QWidget *view)
{
    while (m_body->count() > 0) {
        QWidget *old = m_body->widget(0);
        m_body->removeWidget(old);
        old->deleteLater();
    }
    m_body->addWidget(view);
    m_body->setCurrentWidget(view);
}

QCoro::Task<void> PrivacyLocalDocumentPage::load(QString assetPath, LegalAssetTextLoader loader)
{
    const QPointer<PrivacyLocalDocumentPage> self(this);
    std::optional<QString> text;
    try {
        auto loading = loader(assetPath);
        text = co_await std::move(loading);
    } catch (...) {
        text.reset();
    }
    if (!self)
        co_return;
    if (!text) {
        auto *notice = new AsyncBodyNotice(false);
        notice->setMessage(QString::fromUtf8(kLoadFailedText));
        showBody(notice);
        co_return;
    }
    auto *document = new LegalHtmlDocument(*text);
    document->setObjectName(QString::fromUtf8(kDocumentKey));
    showBody(document);
}
