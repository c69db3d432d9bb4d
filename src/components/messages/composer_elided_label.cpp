/*
 * A plain-text label that cuts its first line to the width it has and keeps the full text as
 * tooltip; it cuts again on each new text or resize.
 */
#include "components/messages/composer_elided_label.h"

ComposerElidedLabel::ComposerElidedLabel(QWidget *parent, Qt::TextElideMode mode)
    : QLabel(parent)
    , m_mode(mode)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

void ComposerElidedLabel::setFullText(const QString &text)
{
    m_full = text;
    setToolTip(text);
    elide();
}

QSize ComposerElidedLabel::minimumSizeHint() const
{
    // A width of 1 lets a layout shrink the label below its text.
    return QSize(1, QLabel::minimumSizeHint().height());
}

void ComposerElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ComposerElidedLabel::elide()
{
    // Only the first line: a reply quote of a multi-line message shows its beginning.
    const QString line = m_full.section(QLatin1Char('\n'), 0, 0);
    setText(fontMetrics().elidedText(line, m_mode, std::max(1, contentsRect().width())));
}
