#include "components/common/stable_tab_label.h"

#include <QFontMetricsF>
#include <QtMath>

#include <algorithm>
#include <cmath>

StableTabLabel::StableTabLabel(const QString &text, qreal fontSize, QWidget *parent)
    : QLabel(text, parent)
    , m_fontSize(fontSize)
{
    QFont f = font();
    f.setPixelSize(int(std::lround(fontSize)));
    setFont(f);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(false);
}

QSize StableTabLabel::sizeHint() const
{
    QFont bold = font();
    bold.setPixelSize(int(std::lround(m_fontSize)));
    bold.setWeight(QFont::Bold);
    const QFontMetricsF metrics(bold);
    // Not narrower than one font size per character, whatever the font's own advance says.
    const qreal perCharacter = qreal(text().toUcs4().size()) * m_fontSize;
    return { qCeil(std::max(metrics.horizontalAdvance(text()), perCharacter)), qCeil(metrics.height()) };
}

QSize StableTabLabel::minimumSizeHint() const
{
    return sizeHint();
}
