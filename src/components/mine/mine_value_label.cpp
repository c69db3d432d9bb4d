/*
 * Fits a one-line value into whatever width the layout grants: m_fullText keeps the whole string,
 * sizeHint() asks for its full width, and each resize or font change sends refit() to put either
 * the whole string or a shortened one into the label.
 */
#include "components/mine/mine_value_label.h"

#include <QEvent>
#include <QFontMetrics>

MineValueLabel::MineValueLabel(QString fullText, QWidget *parent)
    : NuvoLabel(parent)
    , m_fullText(std::move(fullText))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    refit();
}

bool MineValueLabel::isElided() const
{
    // refit() writes the shown string into the label, so text() differs from m_fullText while the
    // value is cut.
    return text() != m_fullText;
}

QSize MineValueLabel::minimumSizeHint() const
{
    // May shrink to nothing: the row decides how much room the value gets.
    return QSize(0, QLabel::minimumSizeHint().height());
}

QSize MineValueLabel::sizeHint() const
{
    // Measures the full value, not the shown one; otherwise a label once cut would keep asking for
    // its cut width and never grow back.
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(m_fullText) + 1, metrics.height());
}

void MineValueLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refit();
}

void MineValueLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        refit();
    }
}

void MineValueLabel::refit()
{
    const QFontMetrics metrics(font());
    const int width = contentsRect().width();
    const QString shown
        = metrics.horizontalAdvance(m_fullText) <= width ? m_fullText : metrics.elidedText(m_fullText, Qt::ElideRight, width);
    // A new text makes QLabel announce new geometry, which can bring another resize and lead back
    // here; the comparison ends that round.
    if (shown != text())
        setText(shown);
}
