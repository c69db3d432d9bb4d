/*
 * Paints a name with an optional mark behind it and a subtitle below, each on one line and cut
 * with an ellipsis when too long. Setters only store values and ask for a repaint; the visible
 * text and the place of the mark are worked out afresh from the current width whenever they are
 * asked for, so nothing has to be kept in step on a resize.
 */
#include "components/post/post_author_name_block.h"

#include "components/common/nuvo_icons.h"
#include "components/post/post_author_style.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

PostAuthorNameBlock::PostAuthorNameBlock(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PostAuthorNameBlock::setName(const QString &name)
{
    m_name = name;
    setAccessibleName(name);
    // The text changes the size hint, and this passes the news to the parent, which can then
    // divide its width again.
    updateGeometry();
    update();
}

void PostAuthorNameBlock::setSubtitle(const QString &subtitle)
{
    m_subtitle = subtitle;
    setAccessibleDescription(subtitle);
    updateGeometry();
    update();
}

void PostAuthorNameBlock::setVerified(bool verified)
{
    m_verified = verified;
    update();
}

int PostAuthorNameBlock::nameLineHeight() const
{
    return QFontMetrics(PostAuthorStyle::standard().name.font).height();
}

int PostAuthorNameBlock::subtitleLineHeight() const
{
    return QFontMetrics(PostAuthorStyle::standard().subtitle.font).height();
}

int PostAuthorNameBlock::nameRoom() const
{
    const PostAuthorStyle &style = PostAuthorStyle::standard();
    // The mark's room is set aside before the name is cut, so a long name never pushes it out: at
    // a width of 200 with a gap of 4 and a mark of 16, the name gets 180.
    const int markRoom = m_verified ? style.verifiedGap + style.verifiedSize : 0;
    return std::max(0, width() - markRoom);
}

QString PostAuthorNameBlock::shownName() const
{
    return QFontMetrics(PostAuthorStyle::standard().name.font).elidedText(m_name, Qt::ElideRight, nameRoom());
}

QString PostAuthorNameBlock::shownSubtitle() const
{
    return QFontMetrics(PostAuthorStyle::standard().subtitle.font)
        .elidedText(m_subtitle, Qt::ElideRight, std::max(0, width()));
}

QRect PostAuthorNameBlock::verifiedRect() const
{
    if (!m_verified)
        return {};
    const PostAuthorStyle &style = PostAuthorStyle::standard();
    // Measures the cut name, not the full one, so the mark follows directly after the visible text
    // or its ellipsis.
    const int nameWidth = QFontMetrics(style.name.font).horizontalAdvance(shownName());
    const int top = (nameLineHeight() - style.verifiedSize) / 2;
    return { nameWidth + style.verifiedGap, top, style.verifiedSize, style.verifiedSize };
}

QSize PostAuthorNameBlock::sizeHint() const
{
    const PostAuthorStyle &style = PostAuthorStyle::standard();
    // Here the full name is measured, since the hint asks for the width at which nothing is cut.
    // Both line heights are counted even when a text is empty, so the height stays the same for
    // each text.
    const int nameWidth = QFontMetrics(style.name.font).horizontalAdvance(m_name)
        + (m_verified ? style.verifiedGap + style.verifiedSize : 0);
    const int subtitleWidth = QFontMetrics(style.subtitle.font).horizontalAdvance(m_subtitle);
    return { std::max(nameWidth, subtitleWidth), nameLineHeight() + style.subtitleGap + subtitleLineHeight() };
}

QSize PostAuthorNameBlock::minimumSizeHint() const
{
    // A minimum width of 0 lets the parent squeeze the block; the texts are then cut instead.
    return { 0, sizeHint().height() };
}

void PostAuthorNameBlock::paintEvent(QPaintEvent *)
{
    const PostAuthorStyle &style = PostAuthorStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int nameHeight = nameLineHeight();
    // Centres the two lines as one block, with an empty subtitle still taking its place so that
    // the name does not move. If the widget is too low, the bound of 0 below keeps the name at the
    // top edge and the subtitle is clipped.
    const int top = (height() - (nameHeight + style.subtitleGap + subtitleLineHeight())) / 2;
    painter.translate(0, std::max(0, top));

    painter.setFont(style.name.font);
    painter.setPen(style.name.color);
    painter.drawText(QRect(0, 0, nameRoom(), nameHeight), Qt::AlignLeft | Qt::AlignVCenter, shownName());
    // verifiedRect() counts from the top of the name line, which matches the painter only after
    // the translate above.
    if (m_verified)
        NuvoIcons::paint(painter, NuvoIconShape::CheckCircle, QRectF(verifiedRect()), style.verified);

    painter.setFont(style.subtitle.font);
    painter.setPen(style.subtitle.color);
    painter.drawText(QRect(0, nameHeight + style.subtitleGap, width(), subtitleLineHeight()),
        Qt::AlignLeft | Qt::AlignVCenter, shownSubtitle());
}
