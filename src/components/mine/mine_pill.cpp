/*
 * Keeps a trimmed text and displays a version of it shortened to the chip's width. The constructor
 * sets the look and then uses the same setter as later updates, so hiding, shortening and tooltip
 * follow one path.
 */
#include "components/mine/mine_pill.h"

#include "components/mine/mine_collection_style.h"
#include "utils/text.h"

MinePill::MinePill(const QString &text, QWidget *parent)
    : NuvoLabel(parent)
{
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    setObjectName(QStringLiteral("mine-pill"));
    setTextFormat(Qt::PlainText);
    setFont(s.pillText.font);
    setFixedHeight(s.pillHeight);
    setMaximumWidth(s.pillMaxWidth);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; padding: 0 %4px; }")
                      .arg(s.lightGreen.name(), s.accent.name())
                      .arg(s.pillHeight / 2)
                      .arg(s.pillPadding));
    // Must come after setFont(), because the setter measures with the label's current font.
    setPillText(text);
}

void MinePill::setPillText(const QString &text)
{
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    m_text = Text::trim(text);
    setVisible(!m_text.isEmpty());
    setText(fontMetrics().elidedText(m_text, Qt::ElideRight, s.pillMaxWidth - 2 * s.pillPadding));
    // The full text becomes the tooltip just when the shown text differs from it, that is, when it
    // was cut.
    setToolTip(nuvoPlainToolTip(QLabel::text() == m_text ? QString() : m_text));
}
