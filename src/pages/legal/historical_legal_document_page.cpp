#include "pages/legal/historical_legal_document_page.h"

#include "async/fire_and_forget.h"
#include "async/lifetime_guard.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/legal/legal_html_document.h"
#include "components/legal/legal_notice_view.h"
#include "components/legal/legal_page_stack.h"
#include "viewmodels/legal/historical_legal_document_loader.h"
#include "viewmodels/legal/legal_consent_history.h"

#include <QStackedLayout>
#include <QVBoxLayout>

HistoricalLegalDocumentPage::HistoricalLegalDocumentPage(Json document, Loader loader, QWidget *parent)
    : QWidget(parent)
    , m_document(std::move(document))
    , m_loader(loader ? std::move(loader) : Loader([](Json d) { return loadHistoricalLegalDocument(std::move(d)); }))
{
    setObjectName(QStringLiteral("historical-legal-document-page"));
    m_appBar = new NuvoSecondaryAppBar(LegalConsentHistory::documentTitle(m_document), this);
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
    load();
}

QWidget *HistoricalLegalDocumentPage::bodyView() const
{
    return m_body->currentWidget();
}

void HistoricalLegalDocumentPage::load()
{
    showBody(new LegalNoticeView(QString::fromUtf8(kLoadingText)));
    fireAndForget(runLoad());
}

void HistoricalLegalDocumentPage::showBody(QWidget *view)
{
    while (m_body->count() > 0) {
        QWidget *old = m_body->widget(0);
        m_body->removeWidget(old);
        old->deleteLater();
    }
    m_body->addWidget(view);
    m_body->setCurrentWidget(view);
}

QCoro::Task<void> HistoricalLegalDocumentPage::runLoad()
{
    const quint64 ticket = ++m_loadTicket;
    const LifetimeGuard alive = guard(this);
    std::optional<QString> text;
    try {
        auto loading = m_loader(m_document);
        text = co_await std::move(loading);
    } catch (...) {
        text.reset();
    }
    // A retry started meanwhile owns the body now.
    if (!alive || ticket != m_loadTicket)
        co_return;
    if (!text) {
        showBody(new LegalNoticeView(QString::fromUtf8(kFailedText), QStringLiteral("重试"), [this] { load(); }));
        co_return;
    }
    showBody(new LegalHtmlDocument(*text));
}
