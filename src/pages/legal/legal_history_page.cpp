/*
 * Shows the consent records of one cursor and follows the session. onSession opens the history
 * subscription on sign-in and closes it on sign-out; each value then passes through render, which
 * shows the empty notice or lets the body choose between loading, error and the list from
 * buildList. Document pages and older records both leave through push.
 */
#include "pages/legal/legal_history_page.h"

#include "components/common/async_body.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/legal/legal_consent_record_card.h"
#include "components/legal/legal_page_stack.h"
#include "components/legal/legal_page_style.h"
#include "components/mine/mine_section_card.h"
#include "components/mine/mine_setting_row.h"
#include "providers/async_value.h"
#include "providers/provider_container.h"
#include "viewmodels/legal/legal_history_providers.h"
#include "platform/session/session_providers.h"

#include <QScrollArea>
#include <QVBoxLayout>

LegalHistoryPage::LegalHistoryPage(ProviderContainer &container, QString cursor,
    HistoricalLegalDocumentPage::Loader documentLoader, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_cursor(std::move(cursor))
    , m_documentLoader(std::move(documentLoader))
{
    setObjectName(QStringLiteral("legal-history-page"));
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = QString::fromUtf8(kTitle);
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, frameOptions);
    m_appBar = frame->appBar();
    frame->setBackAction([this] {
        if (LegalPageStack *stack = LegalPageStack::of(this))
            stack->back();
    });
    m_body = frame->asyncBody(AsyncBody::Options { QString::fromUtf8(kLoadingText) });
    // Retry only invalidates the provider; the new result arrives through the m_history
    // subscription.
    connect(m_body, &AsyncBody::retryRequested, this, [this] { m_container.invalidate(legalHistoryProvider(m_cursor)); });

    m_container.listen(
        this, sessionStoreProvider, [this](const SessionState &next) { onSession(next.isAuthenticated()); });
    // Applies the session as it stands now, while the listener above is there for changes. It
    // needs m_body, so it runs after the frame is built.
    onSession(m_container.read(sessionStoreProvider).isAuthenticated());
}

LegalHistoryPage::~LegalHistoryPage() = default;

QWidget *LegalHistoryPage::bodyView() const
{
    return m_body->currentView();
}

void LegalHistoryPage::onSession(bool authenticated)
{
    // A token refresh keeps the account: the provider itself follows a change of identity.
    if (m_sessionSeen && authenticated == m_authenticated)
        return;
    // Lets the first call through: m_authenticated starts as false, so a signed-out start would
    // otherwise count as no change and never show its notice.
    m_sessionSeen = true;
    // Set before the render call below, which ignores values while this is false.
    m_authenticated = authenticated;
    if (!authenticated) {
        // Nothing is requested for nobody; a value still loading is dropped with the subscription.
        m_history.close();
        m_body->showNotice(QString::fromUtf8(kSignedOutText));
        return;
    }
    m_history = m_container.listen(
        legalHistoryProvider(m_cursor), [this](const AsyncValue<Json> &next) { render(next); });
    // Draws the state the provider has now, without waiting for its next change.
    render(m_container.read(legalHistoryProvider(m_cursor)));
}

void LegalHistoryPage::render(const AsyncValue<Json> &value)
{
    // Keeps a late value from replacing the signed-out notice.
    if (!m_authenticated)
        return;
    // While loading, never the previous value: after a change of account it belongs to someone else.
    if (value.hasValue() && !value.isLoading() && !value.hasError() && value.value().at("items").empty()) {
        // The tests above run left to right, so the items are looked at only once a value is known
        // to exist.
        m_body->showNotice(QString::fromUtf8(kEmptyText));
        return;
    }
    m_body->showValue(value, QString::fromUtf8(kFailedText), [this](const Json &page) { return buildList(page); });
}

// Puts the cards in the order of the items, then the row for older records if there are any. Both
// "items" and "next_cursor" must be present, since at() throws on a missing key.
QWidget *LegalHistoryPage::buildList(const Json &page)
{
    const LegalPageStyle &style = LegalPageStyle::standard();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("legal-history-list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport lies between the scroll area and the content, hence the two child steps in the
    // selector.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(style.listInset, style.listInset, style.listInset, style.listInset);
    column->setSpacing(style.cardGap);
    for (const Json &record : page.at("items")) {
        auto *card = new LegalConsentRecordCard(record);
        connect(card, &LegalConsentRecordCard::documentOpened, this,
            [this](const Json &document) { push(new HistoricalLegalDocumentPage(document, m_documentLoader)); });
        column->addWidget(card);
    }
    const QString next = QString::fromStdString(page.at("next_cursor").get<std::string>());
    // An empty cursor marks the last page, which gets no row for older records.
    if (!next.isEmpty()) {
        MineSettingRowOptions row;
        row.title = QString::fromUtf8(kOlderLabel);
        row.key = QStringLiteral("legal-history-older");
        // The cursor is captured by value because the tap comes after this method has returned.
        // With next_cursor "c2" the new page has the cursor "c2", while this page keeps its own
        // cursor and records.
        row.onTap = [this, next] { push(new LegalHistoryPage(m_container, next, m_documentLoader)); };
        MineSectionCardOptions card;
        card.children.append(new MineSettingRow(std::move(row)));
        column->addWidget(new MineSectionCard(std::move(card)));
    }
    // The stretch takes the spare height, so a short list stays at the top.
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

void LegalHistoryPage::push(QWidget *page)
{
    // Opened before the signal, so receivers get a page that has already been handed to the stack.
    LegalPageStack::open(this, page);
    Q_EMIT pagePushed(page);
}
