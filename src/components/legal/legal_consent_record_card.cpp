/*
 * Builds a card from one JSON consent record: a header with title and time, then a divider and a
 * tappable row for each entry of its documents array. The pieces are collected as children of the
 * card options and handed to the section card together. Tapping a row emits documentOpened() with
 * the entry it was built from.
 */
#include "components/legal/legal_consent_record_card.h"

#include "components/legal/legal_page_style.h"
#include "components/legal/legal_text_label.h"
#include "components/mine/mine_card_divider.h"
#include "components/mine/mine_section_card.h"
#include "components/mine/mine_setting_row.h"
#include "viewmodels/legal/legal_consent_history.h"

#include <QVBoxLayout>

namespace {

// A missing key or a value that is not a string gives an empty QString, so incomplete records
// still produce a card.
QString stringOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

} // namespace

LegalConsentRecordCard::LegalConsentRecordCard(const Json &record, QWidget *parent)
    : QWidget(parent)
{
    const LegalPageStyle &style = LegalPageStyle::standard();
    setObjectName(QStringLiteral("legal-consent-record"));

    auto *header = new QWidget;
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(
        style.cardHeaderSideInset, style.cardHeaderTopInset, style.cardHeaderSideInset, style.cardHeaderBottomInset);
    headerColumn->setSpacing(style.cardHeaderLineGap);
    m_title = new LegalTextLabel(style.cardTitle, LegalConsentHistory::recordTitle(record), header);
    m_title->setObjectName(QStringLiteral("legal-consent-record-title"));
    headerColumn->addWidget(m_title);
    m_time = new LegalTextLabel(style.cardSubtitle,
        QStringLiteral("同意时间：") + LegalConsentHistory::formatConsentTime(stringOf(record, "accepted_at")), header);
    m_time->setObjectName(QStringLiteral("legal-consent-record-time"));
    headerColumn->addWidget(m_time);

    MineSectionCardOptions card;
    card.children.append(header);
    const auto documents = record.find("documents");
    // Without a documents array the card consists of the header alone.
    if (documents != record.end() && documents->is_array()) {
        for (const Json &document : *documents) {
            card.children.append(new MineCardDivider);
            MineSettingRowOptions row;
            row.title = LegalConsentHistory::documentTitle(document);
            row.subtitle = QStringLiteral("版本 ") + stringOf(document, "revision");
            row.key = QStringLiteral("legal-consent-document");
            // The handler owns its copy because the record is passed by reference and may be gone
            // by the time the row is tapped.
            const Json copy = document;
            row.onTap = [this, copy] { Q_EMIT documentOpened(copy); };
            auto *rowView = new MineSettingRow(std::move(row));
            // Kept in the order of the documents array, so documentRows() matches it index by
            // index; the rows all share one key.
            m_rows.append(rowView);
            card.children.append(rowView);
        }
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MineSectionCard(std::move(card)));
}
