/*
 * Sets up a centred, single-line, plain-text label whose size hint does not depend on its current
 * weight. sizeHint measures a bold copy of the font and widens the result to wideCharacterFloor;
 * minimumSizeHint returns the same size, so a layout that honours it does not squeeze the label
 * below its bold width.
 */
#include "components/common/stable_tab_label.h"

#include <QFontMetricsF>
#include <QtMath>

#include <algorithm>
#include <cmath>

StableTabLabel::StableTabLabel(const QString &text, qreal fontSize, QWidget *parent)
    : NuvoLabel(text, parent)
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
    // Two Han characters at size 15 have a floor of 30, which counts when the font reports less.
    return { qCeil(std::max(metrics.horizontalAdvance(text()), wideCharacterFloor(text(), m_fontSize))),
        qCeil(metrics.height()) };
}

qreal StableTabLabel::wideCharacterFloor(const QString &text, qreal fontSize)
{
    int wide = 0;
    // Walks code points, not UTF-16 units, so an ideograph stored as a surrogate pair counts once.
    for (const char32_t c : text.toUcs4()) {
        switch (QChar::script(c)) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Hangul:
        case QChar::Script_Bopomofo:
            ++wide;
            break;
        default:
            // Full-width forms and CJK punctuation take a whole cell as well.
            if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF60))
                ++wide;
            break;
        }
    }
    return qreal(wide) * fontSize;
}

QSize StableTabLabel::minimumSizeHint() const
{
    return sizeHint();
}
