/*
 * Lays out the consent screen once and afterwards only rewrites its texts, visibility and button
 * states from the current options. The constructor and setOptions() both end in apply(), which
 * reads m_options and compares it with the previous options to decide what to announce. The
 * document card is the one part that is torn down and built again, and only when the titles
 * change. Button and row handlers look up their callbacks in m_options when they are clicked, so
 * new options need no reconnecting.
 */
#include "components/legal/privacy_consent_content.h"

#include "components/common/marovane_logo.h"
#include "components/legal/legal_page_style.h"
#include "components/legal/legal_text_label.h"
#include "components/mine/mine_card_divider.h"
#include "components/mine/mine_section_card.h"
#include "components/mine/mine_setting_row.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The tinted box of the change summary.
class SummaryBox final : public QWidget {
public:
    explicit SummaryBox(QWidget *parent)
        : QWidget(parent)
    {
        const LegalPageStyle &style = LegalPageStyle::standard();
        setObjectName(QStringLiteral("privacy-consent-summary"));
        // A plain QWidget subclass does not paint a style sheet background or border without this
        // attribute.
        setAttribute(Qt::WA_StyledBackground, true);
        // Selecting by object name keeps the border and the tint off the labels inside the box.
        setStyleSheet(QStringLiteral("#privacy-consent-summary { background-color: %1; border: 1px solid %2; "
                                     "border-radius: %3px; }")
                          .arg(nuvoCssColor(style.highlight), nuvoCssColor(style.highlightBorder))
                          .arg(style.summaryRadius));
    }
};

// Only a missing text falls back; an empty string that was set is shown as empty.
QString orDefault(const std::optional<QString> &text, const char *fallback)
{
    return text ? *text : QString::fromUtf8(fallback);
}

} // namespace

// The order matters: build() creates the slot that the card goes into and the labels that apply()
// writes to. Passing empty options as the previous ones makes an error or a refusal already
// present at the start count as new, so it is announced.
PrivacyConsentContent::PrivacyConsentContent(PrivacyConsentContentOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("privacy-consent-content"));
    build();
    const PrivacyConsentContentOptions none;
    rebuildDocumentCard();
    apply(none);
}

void PrivacyConsentContent::build()
{
    const LegalPageStyle &style = LegalPageStyle::standard();

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("privacy-consent-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The canvas follows the width of the viewport, so long texts wrap instead of running out
    // sideways, where no scroll bar is offered.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The child selector goes from the scroll area through its viewport to the canvas, so the
    // background behind the content shows through.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));

    auto *canvas = new QWidget;
    auto *row = new QHBoxLayout(canvas);
    row->setContentsMargins(style.columnSideInset, style.columnTopInset, style.columnSideInset, style.columnBottomInset);
    row->setSpacing(0);
    m_column = new QWidget(canvas);
    m_column->setObjectName(QStringLiteral("privacy-consent-column"));
    // The column takes the width first, up to its maximum, and the two stretches share the rest.
    // On a canvas 800 wide, the side insets of 24 leave 752; the column gets 480 and each side
    // 136.
    m_column->setMaximumWidth(style.columnMaxWidth);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addStretch(0);
    row->addWidget(m_column, 1, Qt::AlignTop);
    row->addStretch(0);

    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *logo = new MarovaneLogo(style.brandSize, m_column);
    logo->setObjectName(QStringLiteral("privacy-consent-logo"));
    column->addWidget(logo, 0, Qt::AlignLeft);
    column->addSpacing(style.brandGap);

    m_title = new LegalTextLabel(style.title, QString(), m_column);
    m_title->setObjectName(QStringLiteral("privacy-consent-title"));
    column->addWidget(m_title);
    column->addSpacing(style.titleGap);

    m_date = new LegalTextLabel(style.effectiveDate, QString(), m_column);
    m_date->setObjectName(QStringLiteral("privacy-consent-date"));
    column->addWidget(m_date);
    column->addSpacing(style.sectionGap);

    m_summaryBox = new SummaryBox(m_column);
    auto *summaryColumn = new QVBoxLayout(m_summaryBox);
    summaryColumn->setContentsMargins(style.summaryPadding, style.summaryPadding, style.summaryPadding, style.summaryPadding);
    summaryColumn->setSpacing(style.summaryHeadingGap);
    // Its texts are written only once a change summary is shown, so a screen without one lays none of them out.
    m_summaryHeading = new LegalTextLabel(style.summaryHeading, QString(), m_summaryBox);
    m_summaryHeading->setObjectName(QStringLiteral("privacy-consent-summary-heading"));
    summaryColumn->addWidget(m_summaryHeading);
    m_summary = new LegalTextLabel(style.summary, QString(), m_summaryBox);
    m_summary->setObjectName(QStringLiteral("privacy-consent-summary-text"));
    summaryColumn->addWidget(m_summary);
    column->addWidget(m_summaryBox);
    // The gap below the box goes with it.
    m_summaryGap = new QWidget(m_column);
    m_summaryGap->setFixedHeight(style.sectionGap);
    column->addWidget(m_summaryGap);

    m_lead = new LegalTextLabel(style.body, QString::fromUtf8(kLead), m_column);
    m_lead->setObjectName(QStringLiteral("privacy-consent-lead"));
    column->addWidget(m_lead);
    column->addSpacing(style.paragraphGap);

    m_body = new LegalTextLabel(style.body, QString(), m_column);
    m_body->setObjectName(QStringLiteral("privacy-consent-body"));
    column->addWidget(m_body);
    column->addSpacing(style.sectionGap);

    // The slot holds the card's place in the column, so a new card can be put in without working
    // out its position among the other items.
    m_cardSlot = new QWidget(m_column);
    auto *slotLayout = new QVBoxLayout(m_cardSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_cardSlot);
    column->addSpacing(style.sectionGap);

    m_error = new LegalTextLabel(style.errorText, QString(), m_column);
    m_error->setObjectName(QStringLiteral("privacy-consent-error"));
    column->addWidget(m_error);
    m_declined = new LegalTextLabel(style.declinedText, QString(), m_column);
    m_declined->setObjectName(QStringLiteral("privacy-consent-declined"));
    column->addWidget(m_declined);
    column->addSpacing(style.paragraphGap);

    m_accept = new QPushButton(m_column);
    m_accept->setObjectName(QStringLiteral("privacy-consent-accept"));
    NuvoTheme::setButtonKind(m_accept, NuvoButtonKind::Filled);
    m_accept->setCursor(Qt::PointingHandCursor);
    // The callback is read at the click, so it is the one from the latest setOptions(); with an
    // empty callback the click does nothing.
    connect(m_accept, &QPushButton::clicked, this, [this] {
        if (m_options.onAccept)
            m_options.onAccept();
    });
    column->addWidget(m_accept);
    column->addSpacing(style.buttonGap);

    m_decline = new QPushButton(m_column);
    m_decline->setObjectName(QStringLiteral("privacy-consent-decline"));
    NuvoTheme::setButtonKind(m_decline, NuvoButtonKind::Text);
    m_decline->setCursor(Qt::PointingHandCursor);
    connect(m_decline, &QPushButton::clicked, this, [this] {
        if (m_options.onDecline)
            m_options.onDecline();
    });
    column->addWidget(m_decline, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // The canvas was created without a parent; the scroll area takes ownership of it here, after
    // its layout has been filled.
    m_scroll->setWidget(canvas);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
}

void PrivacyConsentContent::rebuildDocumentCard()
{
    // On the first call there is no card yet, and deleting null does nothing.
    delete m_card;
    // The listed rows went into the old card, so their pointers must not outlive it in
    // documentRows().
    m_rows.clear();
    MineSectionCardOptions card;
    card.key = QStringLiteral("privacy-consent-documents");
    for (const QString &title : m_options.documentTitles) {
        // A divider goes in front of each row but the first: three titles give three rows and two
        // dividers, and one title gives none.
        if (!card.children.isEmpty())
            card.children.append(new MineCardDivider);
        MineSettingRowOptions row;
        row.title = title;
        row.key = QStringLiteral("privacy-consent-document");
        // The title is captured by value because m_options may be replaced while the row lives on;
        // the callback itself is looked up at the tap.
        row.onTap = [this, title] {
            if (m_options.onOpenDocument)
                m_options.onOpenDocument(title);
        };
        auto *rowView = new MineSettingRow(std::move(row));
        m_rows.append(rowView);
        card.children.append(rowView);
    }
    m_card = new MineSectionCard(std::move(card), m_cardSlot);
    m_cardSlot->layout()->addWidget(m_card);
}

// The new options are stored before anything is redrawn, since both steps below read m_options.
// The old ones are kept for the comparisons.
void PrivacyConsentContent::setOptions(PrivacyConsentContentOptions options)
{
    const PrivacyConsentContentOptions previous = std::exchange(m_options, std::move(options));
    // Lists compare by content and order, so the same titles in another order also rebuild the
    // card. Equal lists leave the existing rows in place.
    if (previous.documentTitles != m_options.documentTitles)
        rebuildDocumentCard();
    apply(previous);
}

// Writes every changeable text and state from m_options, whether it changed or not; the previous
// options only decide whether the error and the refusal are announced.
void PrivacyConsentContent::apply(const PrivacyConsentContentOptions &previous)
{
    const PrivacyConsentContentOptions &o = m_options;
    m_title->setPlainText(QString::fromUtf8(o.update ? kUpdateTitle : kWelcomeTitle));

    const bool hasDate = o.effectiveNotice || o.effectiveDate;
    // A notice wins over the date: with both set, the date does not appear. With neither, the
    // label is emptied and hidden.
    m_date->setPlainText(o.effectiveNotice ? *o.effectiveNotice
                                           : (o.effectiveDate ? QStringLiteral("生效日期：") + *o.effectiveDate : QString()));
    m_date->setVisible(hasDate);

    m_summaryHeading->setPlainText(o.changeSummary ? QStringLiteral("本次更新") : QString());
    m_summary->setPlainText(o.changeSummary.value_or(QString()));
    m_summaryBox->setVisible(o.changeSummary.has_value());
    m_summaryGap->setVisible(o.changeSummary.has_value());

    m_body->setPlainText(orDefault(o.bodyText, kDefaultBody));

    m_error->setPlainText(o.errorText.value_or(QString()));
    m_error->setVisible(o.errorText.has_value());
    // Announced only when the message differs from the previous one, and after it has been written
    // and shown. If a second attempt fails with the same text, it is announced again only if an
    // update without an error came in between.
    if (o.errorText && previous.errorText != o.errorText)
        m_error->announce();

    m_declined->setPlainText(orDefault(o.declinedText, kDefaultDeclined));
    m_declined->setVisible(o.declined);
    // Only the change from not declined to declined is announced, so later updates that keep the
    // flag stay silent.
    if (o.declined && !previous.declined)
        m_declined->announce();

    // Saving takes precedence over the acknowledge label, so the button shows progress in both
    // modes.
    m_accept->setText(o.saving ? QStringLiteral("正在保存")
                               : (o.acknowledgeOnly ? QStringLiteral("我知道了") : QStringLiteral("同意并继续")));
    // A disabled button sends no clicks, so onAccept cannot run a second time while saving is set.
    m_accept->setEnabled(!o.saving);
    m_decline->setText(o.declineLabel);
    m_decline->setVisible(!o.acknowledgeOnly);
    m_decline->setEnabled(!o.saving);
}
