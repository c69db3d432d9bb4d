/*
 * Shows the first line of a longer text, cut to the label's width, and cuts it again from the kept
 * full text on every resize, so a label that grows gets its words back.
 */
#include "components/common/nuvo_elided_label.h"

NuvoElidedLabel::NuvoElidedLabel(QWidget *parent, Qt::TextElideMode mode)
    : NuvoLabel(parent)
    , m_mode(mode)
{
    // The width hint is ignored because it follows the text already cut; a layout obeying it could
    // not widen the label again.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

void NuvoElidedLabel::setFullText(const QString &text)
{
    m_full = text;
    setToolTip(nuvoPlainToolTip(text));
    elide();
}

QSize NuvoElidedLabel::minimumSizeHint() const
{
    return QSize(1, QLabel::minimumSizeHint().height());
}

void NuvoElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void NuvoElidedLabel::elide()
{
    // Only the first line: a reply quote of a multi-line message shows its beginning.
    const QString line = m_full.section(QLatin1Char('\n'), 0, 0);
    setText(fontMetrics().elidedText(line, m_mode, std::max(1, contentsRect().width())));
}
