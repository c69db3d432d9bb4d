/*
 * Shows one legal text in a framed page, with a row below it that leads to the consent history.
 * The constructor builds the frame, body and row, then starts load without waiting for it; load
 * ends by putting either the text or the failure notice into the body. Back goes to the enclosing
 * legal page stack, or out as a signal when there is none.
 */
#include "pages/legal/legal_document_page.h"

#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/legal/legal_html_document.h"
#include "components/legal/legal_page_stack.h"
#include "components/legal/legal_page_style.h"
#include "components/mine/mine_section_card.h"
#include "components/mine/mine_setting_row.h"

#include <QPointer>

LegalDocumentPage::LegalDocumentPage(LegalDocumentType type, LegalDocumentReadScope scope, Loader loader,
    HistoryBuilder historyBuilder, QWidget *parent)
    : QWidget(parent)
    , m_type(type)
    , m_scope(scope)
    , m_historyBuilder(std::move(historyBuilder))
{
    const LegalPageStyle &style = LegalPageStyle::standard();
    setObjectName(QStringLiteral("legal-document-page"));
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = legalDocumentTitle(type);
    frameOptions.background = style.pageBackground;
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, frameOptions);
    m_appBar = frame->appBar();
    frame->setBackAction([this] {
        if (LegalPageStack *stack = LegalPageStack::of(this))
            stack->back();
        else
            Q_EMIT backRequested();
    });
    // Only leaving and opening the page again retries.
    m_body = frame->asyncBody(AsyncBody::Options { QString::fromUtf8(kLoadingText), false });

    MineSettingRowOptions row;
    row.title = QString::fromUtf8(kHistoryLabel);
    row.key = QStringLiteral("legal-history-entry");
    row.onTap = [this] { openHistory(); };
    m_historyRow = new MineSettingRow(std::move(row));
    MineSectionCardOptions card;
    card.children.append(m_historyRow);
    card.margin = QMargins(style.listInset, style.cardGap, style.listInset, style.listInset);
    auto *historyCard = new MineSectionCard(std::move(card));

    frame->setBottomBar(historyCard);

    // Comes last because the coroutine runs at once up to its first suspension: a loader that
    // fails immediately already needs m_body.
    fireAndForget(load(std::move(loader)));
}

QWidget *LegalDocumentPage::bodyView() const
{
    return m_body->currentView();
}

QCoro::Task<void> LegalDocumentPage::load(Loader loader)
{
    // The page may be deleted during the wait, so this guard is checked before the code touches a
    // member again.
    const QPointer<LegalDocumentPage> self(this);
    std::optional<QString> text;
    try {
        // The call is inside the try as well, so a throw before the first suspension gives the
        // same notice as a later one.
        auto loading = loader(m_type, m_scope);
        text = co_await std::move(loading);
    } catch (...) {
        text.reset();
    }
    if (!self)
        co_return;
    if (!text) {
        m_body->showError(QString::fromUtf8(kFailedText));
        co_return;
    }
    m_body->showContent(new LegalHtmlDocument(*text));
}

void LegalDocumentPage::openHistory()
{
    if (!m_historyBuilder)
        return;
    // A builder that returns null opens nothing.
    if (QWidget *history = m_historyBuilder())
        LegalPageStack::open(this, history);
}
