/*
 * Keeps a plain text in step with its drawn rich text and its accessible name. Change the text
 * through setPlainText(): a direct setText() would leave plainText() and the accessible name
 * stale.
 */
#include "components/legal/legal_text_label.h"

#include <QAccessible>

LegalTextLabel::LegalTextLabel(const NuvoTextStyle &style, const QString &text, QWidget *parent)
    : NuvoLabel(parent)
    , m_style(style)
{
    nuvoUseOwnMarkup(this);
    setWordWrap(true);
    setFont(style.font);
    setStyleSheet(style.styleSheet());
    setTextInteractionFlags(Qt::NoTextInteraction);
    setPlainText(text);
}

void LegalTextLabel::setPlainText(const QString &text)
{
    m_plain = text;
    setText(m_style.richText(text));
    setAccessibleName(text);
}

void LegalTextLabel::announce()
{
    QAccessibleEvent event(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}
