/*
 * Draws a search result row straight onto the view's painter, without child widgets. paint()
 * fetches the whole row through the model's RowRole, sets the avatar at the left, the time at the
 * right and the name between them, and hands the space below to paintSearchPreview(). sizeHint()
 * adds up the same paddings, the same gap of 4 and two preview lines, so a change to the layout in
 * one method must be matched in the other.
 */
#include "pages/messages/recent_message_search_page_delegate.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_wrapped_text.h"
#include "components/messages/message_timeline_images.h"
#include "pages/messages/recent_message_search_page_results.h"
#include "pages/messages/recent_message_search_page_style.h"
#include "platform/images/image_loader.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

// The preview in at most two lines; the second leaves room for an ellipsis when text is left over.
void paintSearchPreview(QPainter *painter, const RecentMessageSearchRow &row, const QRectF &box)
{
    const RecentMessageSearchPageStyle &style = RecentMessageSearchPageStyle::standard();
    QString text = row.preview;
    // One character replaces one character, so the match offsets still fit the text.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QList<QTextLayout::FormatRange> formats;
    for (const RecentMessageSearchMatch &match : row.matches) {
        QTextLayout::FormatRange range;
        range.start = int(match.start);
        range.length = int(match.length);
        range.format.setFontWeight(QFont::Bold);
        range.format.setForeground(style.accent);
        formats.append(range);
    }
    QTextLayout layout(text, style.preview.font);
    layout.setTextOption(NuvoWrappedText::option());
    layout.setFormats(formats);
    const QFontMetricsF metrics(style.preview.font);
    const QString ellipsis = QStringLiteral("…");
    // Lines can only be created between beginLayout() and endLayout(). The formats are set before,
    // because bold keywords are wider and move the line breaks.
    layout.beginLayout();
    qreal y = 0;
    int lines = 0;
    bool cut = false;
    while (lines < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(box.width());
        // Narrowing the second line breaks it again, earlier, and frees room for the ellipsis.
        // With 60 characters, a second line that starts at 25 and holds 24 ends at 49, so text is
        // left over and cut is set; one that ends at 60 keeps the full width.
        if (lines == 1 && line.textStart() + line.textLength() < text.size()) {
            line.setLineWidth(box.width() - metrics.horizontalAdvance(ellipsis));
            cut = true;
        }
        line.setPosition(QPointF(0, y));
        y += metrics.lineSpacing();
        ++lines;
    }
    layout.endLayout();
    painter->setPen(style.preview.color);
    layout.draw(painter, box.topLeft());
    // The ellipsis is not part of the layout, so it is drawn separately where the second line's
    // text ends, on that line's baseline.
    if (cut && layout.lineCount() >= 2) {
        const QTextLine second = layout.lineAt(1);
        painter->setFont(style.preview.font);
        painter->drawText(QPointF(box.left() + second.naturalTextWidth(), box.top() + second.y() + second.ascent()), ellipsis);
    }
}

} // namespace

RecentMessageSearchPageDelegate::RecentMessageSearchPageDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// The height is the same for every row, even if a preview fills one line. With a name height of 20
// and a preview line spacing of 20 it is 12 + 20 + 4 + 40 + 12 = 88.
QSize RecentMessageSearchPageDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const RecentMessageSearchPageStyle &style = RecentMessageSearchPageStyle::standard();
    const int height = style.rowPadding.top() + QFontMetrics(style.name.font).height() + 4
        + 2 * QFontMetrics(style.preview.font).lineSpacing() + style.rowPadding.bottom();
    return QSize(option.rect.width(), height);
}

void RecentMessageSearchPageDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const RecentMessageSearchPageStyle &style = RecentMessageSearchPageStyle::standard();
    const RecentMessageSearchRow row = index.data(RecentMessageSearchPageResults::RowRole).value<RecentMessageSearchRow>();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    painter->fillRect(rect, style.surface);
    if (index.row() > 0)
        painter->fillRect(QRect(rect.left() + style.rowPadding.left(), rect.top(), rect.width() - style.rowPadding.left(), 1),
            style.divider);

    const QRectF avatar(rect.left() + style.rowPadding.left(), rect.top() + style.rowPadding.top(), style.avatarSize,
        style.avatarSize);
    QPainterPath circle;
    circle.addEllipse(avatar);
    painter->fillPath(circle, style.avatarPlaceholder);
    // Requested at twice the drawn size, 80 by 80 for an avatar of 40. Without an images object,
    // with a blank URL or with a null result the person icon is painted instead.
    const QImage picture = m_images && !row.avatarUrl.trimmed().isEmpty()
        ? m_images->remote(row.avatarUrl, QSize(style.avatarSize, style.avatarSize) * 2)
        : QImage();
    if (!picture.isNull()) {
        painter->save();
        painter->setClipPath(circle);
        // Scaled to cover the circle without distortion: a 200 by 100 picture becomes 80 by 40,
        // and the clip hides 20 on either side.
        const QSizeF cover = QSizeF(picture.size()).scaled(avatar.size(), Qt::KeepAspectRatioByExpanding);
        painter->drawImage(QRectF(avatar.center() - QPointF(cover.width() / 2, cover.height() / 2), cover), picture);
        painter->restore();
    } else {
        const qreal icon = style.avatarSize * 0.55;
        NuvoIcons::paint(*painter, NuvoIconShape::Person,
            QRectF(avatar.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), style.accent);
    }

    const qreal left = avatar.right() + style.avatarGap;
    const qreal right = rect.right() - style.rowPadding.right();
    const QFontMetricsF nameMetrics(style.name.font);
    const QFontMetricsF timeMetrics(style.time.font);
    const qreal timeWidth = timeMetrics.horizontalAdvance(row.time);
    const qreal top = rect.top() + style.rowPadding.top();
    painter->setFont(style.time.font);
    painter->setPen(style.time.color);
    painter->drawText(QRectF(right - timeWidth, top, timeWidth, nameMetrics.height()), Qt::AlignRight | Qt::AlignVCenter, row.time);
    painter->setFont(style.name.font);
    painter->setPen(style.name.color);
    // The time keeps its full width and the name takes what is left, elided. In a row 360 wide at
    // x 0 with a time of 40, that is 343 - 40 - 8 - 68 = 227; the lower bound of 0 covers rows too
    // narrow for both.
    const qreal nameRoom = std::max<qreal>(0, right - timeWidth - 8 - left);
    painter->drawText(QRectF(left, top, nameRoom, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        nameMetrics.elidedText(row.name, Qt::ElideRight, nameRoom));
    paintSearchPreview(painter, row, QRectF(left, top + nameMetrics.height() + 4, right - left, 0));
    painter->restore();
}
