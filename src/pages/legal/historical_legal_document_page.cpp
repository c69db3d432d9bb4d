/*
 * Loads one legal document asynchronously and shows it, or a message with a retry. load() puts up
 * the loading state and starts runLoad() without waiting, so runLoad() must cope with a page that
 * is gone or has begun another load. The constructor and the retry signal both go through load().
 */
#include "pages/legal/historical_legal_document_page.h"

#include "api/legal/historical_legal_document_loader.h"
#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/legal/legal_html_document.h"
#include "components/legal/legal_page_stack.h"
#include "viewmodels/legal/legal_consent_history.h"

#include <QPointer>

HistoricalLegalDocumentPage::HistoricalLegalDocumentPage(Json document, Loader loader, QWidget *parent)
    : QWidget(parent)
    , m_document(std::move(document))
    , m_loader(loader ? std::move(loader) : Loader([](Json d) { return loadHistoricalLegalDocument(std::move(d)); }))
{
    setObjectName(QStringLiteral("historical-legal-document-page"));
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = LegalConsentHistory::documentTitle(m_document);
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, frameOptions);
    m_appBar = frame->appBar();
    frame->setBackAction([this] {
        if (LegalPageStack *stack = LegalPageStack::of(this))
            stack->back();
    });
    m_body = frame->asyncBody(AsyncBody::Options { QString::fromUtf8(kLoadingText) });
    connect(m_body, &AsyncBody::retryRequested, this, &HistoricalLegalDocumentPage::load);
    load();
}

QWidget *HistoricalLegalDocumentPage::bodyView() const
{
    return m_body->currentView();
}

void HistoricalLegalDocumentPage::load()
{
    m_body->showLoading();
    fireAndForget(runLoad());
}

QCoro::Task<void> HistoricalLegalDocumentPage::runLoad()
{
    // Numbers the loads so that the latest one wins: if a retry raises the ticket from 1 to 2, the
    // first load finds 1 unequal to 2 and drops its result.
    const quint64 ticket = ++m_loadTicket;
    // The page may be deleted during the wait, so this pointer is tested before members are
    // touched again.
    const QPointer<HistoricalLegalDocumentPage> self(this);
    std::optional<QString> text;
    try {
        // The local copy keeps the callable and its captures alive across the wait, even if the
        // page and m_loader go away.
        const auto loader = m_loader;
        auto loading = loader(m_document);
        text = co_await std::move(loading);
    } catch (...) {
        // An exception of whatever type ends up as an empty result, the same as a loader that
        // returns no text.
        text.reset();
    }
    // A retry started meanwhile owns the body now.
    if (!self || ticket != m_loadTicket)
        co_return;
    if (!text) {
        m_body->showError(QString::fromUtf8(kFailedText));
        co_return;
    }
    m_body->showContent(new LegalHtmlDocument(*text));
}
