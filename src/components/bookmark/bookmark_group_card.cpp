/*
 * Wraps a child widget in a painted rounded card. The constructor reserves room through layout
 * margins and paintEvent() draws in that room, so both must use the same style measures.
 */
#include "components/bookmark/bookmark_group_card.h"

#include "components/bookmark/bookmark_sheet_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

BookmarkGroupCard::BookmarkGroupCard(QWidget *child, bool highlighted, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_highlighted(highlighted)
{
    const BookmarkSheetStyle &style = BookmarkSheetStyle::standard();
    setObjectName(QStringLiteral("bookmark-group-card"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto *layout = new QVBoxLayout(this);
    // With padding 12, border 1 and gap 8, the margins are 13, and 21 at the bottom.
    const int inset = style.cardPadding + style.cardBorder;
    layout->setContentsMargins(inset, inset, inset, inset + style.cardGap);
    layout->addWidget(child);
}

void BookmarkGroupCard::paintEvent(QPaintEvent *)
{
    const BookmarkSheetStyle &style = BookmarkSheetStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen stroke is centred on its path, so without this inset its outer half would be cut off
    // at the widget's edge.
    const qreal half = style.cardBorder / 2.0;
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half - style.cardGap);
    QPainterPath path;
    path.addRoundedRect(box, style.cardRadius, style.cardRadius);
    painter.fillPath(path, m_highlighted ? style.cardHighlight : style.cardSurface);
    painter.setPen(QPen(style.cardBorderColor, style.cardBorder));
    painter.drawPath(path);
}
