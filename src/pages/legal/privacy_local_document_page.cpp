/*
 * Shows the legal text of one asset path in a framed page. The constructor starts load once and
 * does not wait; load then fills the body with the document or the failure notice, unless the page
 * has gone in the meantime.
 */
#include "pages/legal/privacy_local_document_page.h"

#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/legal/legal_html_document.h"
#include "components/legal/legal_page_stack.h"

#include <QPointer>

PrivacyLocalDocumentPage::PrivacyLocalDocumentPage(
    const QString &title, const QString &assetPath, LegalAssetTextLoader loader, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("privacy-local-document-page"));
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = title;
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, frameOptions);
    m_appBar = frame->appBar();
    frame->setBackAction([this] {
        if (LegalPageStack *stack = LegalPageStack::of(this))
            stack->back();
    });
    AsyncBody::Options options;
    // The failure asks to go back: there is nothing to try again here.
    options.offersRetry = false;
    m_body = frame->asyncBody(options);
    // m_body must be set by now, as a loader that never suspends lets load finish inside this
    // call.
    fireAndForget(load(assetPath, std::move(loader)));
}

QWidget *PrivacyLocalDocumentPage::bodyView() const
{
    return m_body->currentView();
}

// Both parameters are taken by value: the constructor's references may be gone by the time the
// coroutine resumes.
QCoro::Task<void> PrivacyLocalDocumentPage::load(QString assetPath, LegalAssetTextLoader loader)
{
    const QPointer<PrivacyLocalDocumentPage> self(this);
    std::optional<QString> text;
    try {
        auto loading = loader(assetPath);
        text = co_await std::move(loading);
    } catch (...) {
        // Every failure becomes an empty optional, so no loader exception leaves the coroutine. An
        // empty string still counts as a loaded text.
        text.reset();
    }
    if (!self)
        co_return;
    if (!text) {
        m_body->showError(QString::fromUtf8(kLoadFailedText));
        co_return;
    }
    auto *document = new LegalHtmlDocument(*text);
    document->setObjectName(QString::fromUtf8(kDocumentKey));
    m_body->showContent(document);
}
