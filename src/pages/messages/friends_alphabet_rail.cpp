/*
 * Draws a vertical strip of equal, roughly square cells centred in the widget and turns left
 * clicks on them into signals. setLetters takes the two inputs, the letters that have a section
 * and the marked one, and asks for a repaint. Painting and clicking both take their geometry from
 * cellRect, so what is drawn and what reacts stay in step. The widget knows nothing of the list;
 * its owner decides what a click does.
 */
#include "pages/messages/friends_alphabet_rail.h"

#include "components/common/nuvo_icons.h"
#include "pages/messages/friends_tab_style.h"
#include "viewmodels/messages/friends_tab_sections.h"

#include <QMouseEvent>
#include <QPainter>

FriendsAlphabetRail::FriendsAlphabetRail(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("friend-alphabet-rail"));
    setAccessibleName(QStringLiteral("字母索引"));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
}

void FriendsAlphabetRail::setLetters(const QStringList &available, const QString &marked)
{
    // The tab passes the letters on each render, so equal input must not cost a repaint.
    if (available == m_available && marked == m_marked)
        return;
    m_available = available;
    m_marked = marked;
    update();
}

QSize FriendsAlphabetRail::sizeHint() const
{
    const FriendsTabStyle &s = FriendsTabStyle::standard();
    return { s.railWidth, s.railCell * int(FriendsTabSections::railLetters().size() + 1) };
}

qreal FriendsAlphabetRail::cellHeight() const
{
    const FriendsTabStyle &s = FriendsTabStyle::standard();
    const qreal cells = FriendsTabSections::railLetters().size() + 1;
    // With 28 cells a height of 560 gives cells of 20, provided railCell is at least 20; a taller
    // rail stays at railCell and leaves space above and below.
    return std::min<qreal>(s.railCell, height() / cells);
}

QRect FriendsAlphabetRail::cellRect(int index) const
{
    const qreal cell = cellHeight();
    const qreal top = (height() - cell * (FriendsTabSections::railLetters().size() + 1)) / 2.0;
    // Rounds outward to whole pixels, so neighbours can share a pixel row when the cell height is
    // fractional.
    return QRectF((width() - cell) / 2.0, top + index * cell, cell, cell).toAlignedRect();
}

void FriendsAlphabetRail::paintEvent(QPaintEvent *)
{
    const FriendsTabStyle &s = FriendsTabStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF search = QRectF(cellRect(0)).adjusted(2, 2, -2, -2);
    NuvoIcons::paint(painter, NuvoIconShape::Search, search, s.muted);
    QFont font = s.railLetter.font;
    // The font shrinks with the cells but stops at 8 pixels: a cell of 20 caps it at 12, while a
    // cell of 10 would give 6 and gets 8.
    font.setPixelSize(std::max(8, std::min(font.pixelSize(), int(cellHeight() * 0.6))));
    painter.setFont(font);
    const QStringList &letters = FriendsTabSections::railLetters();
    for (int i = 0; i < letters.size(); ++i) {
        const QString &letter = letters.at(i);
        const QRectF cell = cellRect(i + 1);
        if (letter == m_marked) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(s.accent);
            painter.drawEllipse(cell);
            painter.setPen(s.onAccent);
        } else {
            QColor color = s.railLetter.color;
            if (!m_available.contains(letter))
                color.setAlphaF(float(s.railDimmedOpacity));
            painter.setPen(color);
        }
        painter.drawText(cell, Qt::AlignCenter, letter);
    }
}

void FriendsAlphabetRail::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    if (cellRect(0).contains(point)) {
        Q_EMIT searchClicked();
        return;
    }
    const QStringList &letters = FriendsTabSections::railLetters();
    for (int i = 0; i < letters.size(); ++i) {
        // A letter without a section emits nothing, and on a shared pixel row the first available
        // letter wins.
        if (cellRect(i + 1).contains(point) && m_available.contains(letters.at(i))) {
            Q_EMIT letterClicked(letters.at(i));
            return;
        }
    }
}
