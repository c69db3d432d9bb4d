/*
 * Binds one remote legal update to the shared consent view. forUpdate() turns the update into
 * plain content plus closures over the state, and the constructor fills the view's options from
 * them once. A choice travels from the view's buttons through the view model to the state's
 * choose(), and the result comes back through the subscription to render(). Documents open as
 * further pages on the legal page stack that holds this one.
 */
#include "pages/legal/remote_legal_update_page.h"

#include "components/legal/legal_html_document.h"
#include "components/common/async_body_notice.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/legal/legal_page_stack.h"
#include "components/legal/privacy_consent_content.h"
#include "components/mine/mine_detail_scaffold.h"
#include "pages/legal/privacy_local_document_page.h"
#include "services/legal/remote_legal_state.h"


RemoteLegalUpdatePage::RemoteLegalUpdatePage(
    RemoteLegalUpdateContent content, std::unique_ptr<RemoteLegalUpdateViewModel> viewModel, QWidget *parent)
    : QWidget(parent)
    , m_update(std::move(content))
    , m_viewModel(std::move(viewModel))
{
    setObjectName(QStringLiteral("remote-legal-update-page"));
    // Decided once, from the view model; render() does not lift the block later.
    LegalPageStack::setBackBlocked(this, m_viewModel->blocksBack());

    const PrivacyConsentPresentation &presentation = m_update.presentation;
    PrivacyConsentContentOptions options;
    options.update = true;
    // The reverse of requiresConsent: an update that needs no consent is only acknowledged, and
    // the body text is picked with the same flag.
    options.acknowledgeOnly = !m_update.requiresConsent;
    options.bodyText = remoteLegalUpdateBodyText(m_update.scope, m_update.requiresConsent);
    // Handed over up front; render() later switches only the declined flag.
    options.declinedText = QString::fromUtf8(kDeclinedText);
    options.documentTitles = presentation.documentTitles();
    options.declineLabel = QStringLiteral("暂不同意");
    options.onAccept = [this] { m_viewModel->choose(true); };
    options.onDecline = [this] { m_viewModel->choose(false); };
    options.onOpenDocument = [this](const QString &title) { openDocument(title); };
    // The date only: a release's own effective notice is not shown on this page.
    options.effectiveDate = presentation.effectiveDate();
    options.changeSummary = presentation.changeSummary();
    m_content = new PrivacyConsentContent(std::move(options));
    // The consent view is the whole page: no bar.
    NuvoScreenFrame::on(this, NuvoScreenFrameOptions::noBar())->setBody(m_content);

    // Comes last because render() uses m_content, which must exist before the first state can be
    // delivered.
    m_viewModel->subscribe(this, [this](const RemoteLegalUpdatePageState &state) { render(state); });
}

RemoteLegalUpdatePage::~RemoteLegalUpdatePage() = default;

RemoteLegalUpdatePage *RemoteLegalUpdatePage::forUpdate(
    std::shared_ptr<RemoteLegalState> state, const RemoteLegalUpdate &update, std::function<void()> onDone)
{
    RemoteLegalUpdateContent content;
    content.scope = update.scope();
    content.requiresConsent = update.requiresConsent();
    content.slot = update.slot();
    content.presentation = PrivacyConsentPresentation::bound(update.release(), true);
    // Both closures capture by value: the shared pointer keeps the state alive as long as the page
    // can ask for texts, and the copied update does not depend on the caller's reference.
    content.document = [state, update](const QString &assetPath) { return state->document(update, assetPath); };
    auto choose = [state, update](bool accept) -> QCoro::Task<void> {
        auto choosing = state->choose(update, accept);
        co_await std::move(choosing);
    };
    // Built before the return statement moves content away, since it still reads the slot from it.
    auto holder = std::make_unique<RemoteLegalUpdateViewModel>(content.slot, std::move(choose), std::move(onDone));
    return new RemoteLegalUpdatePage(std::move(content), std::move(holder));
}

void RemoteLegalUpdatePage::render(const RemoteLegalUpdatePageState &state)
{
    // Starts from the options in use, so the texts, titles and callbacks set in the constructor
    // survive; only the three changing fields are replaced.
    PrivacyConsentContentOptions options = m_content->options();
    options.saving = state.saving;
    options.declined = state.declined;
    options.errorText = state.errorText;
    m_content->setOptions(std::move(options));
}

void RemoteLegalUpdatePage::openDocument(const QString &title)
{
    // The title is the key to the document's asset; a title the presentation does not know opens
    // nothing.
    const auto asset = m_update.presentation.assetFor(title);
    if (!asset)
        return;
    std::optional<QString> text;
    // A throwing lookup and a missing one both leave the optional unset, and the page then opens
    // with the load-failed notice instead of the document. An empty string still counts as a
    // loaded text.
    try {
        if (m_update.document)
            text = m_update.document(*asset);
    } catch (...) {
        text.reset();
    }
    QWidget *body = nullptr;
    if (text) {
        body = new LegalHtmlDocument(*text);
    } else {
        auto *notice = new AsyncBodyNotice(false);
        notice->setMessage(QString::fromUtf8(PrivacyLocalDocumentPage::kLoadFailedText));
        body = notice;
    }
    MineDetailScaffoldOptions options;
    options.title = title;
    options.body = body;
    auto *page = new MineDetailScaffold(std::move(options));
    page->setObjectName(QStringLiteral("remote-legal-document-page"));
    // The stack is looked up when back is pressed, because the page is not on any stack yet when
    // the action is set.
    page->setBackAction([page] {
        if (LegalPageStack *stack = LegalPageStack::of(page))
            stack->back();
    });
    LegalPageStack::open(this, page);
}
