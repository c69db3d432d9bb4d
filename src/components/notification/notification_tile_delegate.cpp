/*
 * Draws a notice row and measures it with the same code, so the two cannot drift apart. Both paint
 * and sizeHint fetch the notice and its time text through the model's roles and hand them to
 * layoutRow, which runs without a painter when only the height is wanted. Going down the row, it
 * advances a y coordinate past title, text, chip and time line, and texts are wrapped and cut by
 * layoutNoticeText. The notice's presentation and visual supply the status, colours and text runs.
 */
#include "components/notification/notification_tile_delegate.h"

#include "api/notification/notification_records.h"
#include "components/common/nuvo_wrapped_text.h"
#include "components/notification/local_notification_type_icon.h"
#include "components/notification/notification_list_model.h"
#include "components/notification/notification_presentation.h"
#include "components/notification/notification_style.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

// Lays out text in at most maxLines lines of width, the last one elided; answers the height used.
int layoutNoticeText(QPainter *painter, const QString &text, const QList<QTextLayout::FormatRange> &formats,
    const QFont &font, const QColor &color, int x, int y, int width, int maxLines)
{
    if (text.isEmpty())
        return 0;
    // The formats index into this exact string, so text and ranges have to be built together by
    // the caller.
    QTextLayout layout(text, font);
    layout.setTextOption(NuvoWrappedText::option());
    layout.setFormats(formats);
    layout.beginLayout();
    int height = 0;
    int lines = 0;
    bool elided = false;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width comes first, since it decides how much text the line takes and therefore its
        // height and length.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += int(std::ceil(line.height()));
        if (++lines == maxLines) {
            // Text is left over if the last allowed line stops before the end: starting at 60 and
            // holding 25 of 100 characters, it ends at 85, so it is cut.
            elided = line.textStart() + line.textLength() < text.size();
            break;
        }
    }
    layout.endLayout();
    // Without a painter the layout is only measured, and colour, x and y have no effect.
    if (painter) {
        painter->setPen(color);
        const int shown = layout.lineCount();
        for (int i = 0; i < shown; ++i) {
            const QTextLine line = layout.lineAt(i);
            if (i == shown - 1 && elided) {
                // The last line of a cut text: plain and elided, so it ends in an ellipsis.
                const QFontMetrics metrics(font);
                // Takes everything from the line's start to the end of the text. The line's own
                // characters alone would usually fit the width and get no ellipsis.
                const QString rest = text.mid(line.textStart());
                painter->setFont(font);
                // Drawing text at a point places its baseline there, so the ascent is added to the
                // line's top.
                painter->drawText(QPointF(x, y + line.y() + metrics.ascent()),
                    metrics.elidedText(rest, Qt::ElideRight, width));
            } else {
                line.draw(painter, QPointF(x, y));
            }
        }
    }
    return height;
}

} // namespace

void NotificationTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant value = index.data(NotificationListModel::ItemRole);
    // The model answers an empty value for a row it does not have, and then nothing is painted.
    if (!value.canConvert<NotificationItem>())
        return;
    painter->save();
    layoutRow(painter, option.rect, value.value<NotificationItem>(),
        index.data(NotificationListModel::TimeTextRole).toString(),
        index.data(NotificationListModel::EnabledRole).toBool());
    painter->restore();
}

QSize NotificationTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant value = index.data(NotificationListModel::ItemRole);
    if (!value.canConvert<NotificationItem>())
        return {};
    // A view without a width yet is measured at 200 pixels, not at zero.
    const int width = std::max(option.rect.width(), 200);
    // The enabled flag only changes the opacity, so a fixed true does not affect the height.
    const int height = layoutRow(nullptr, QRect(0, 0, width, 0), value.value<NotificationItem>(),
        index.data(NotificationListModel::TimeTextRole).toString(), true);
    return {width, height};
}

// Each advance of y must stay outside the painter checks. A step made only while painting would
// make the measured height differ from the painted one.
int NotificationTileDelegate::layoutRow(
    QPainter *painter, const QRect &rect, const NotificationItem &item, const QString &time, bool enabled) const
{
    const NotificationStyle &style = NotificationStyle::standard();
    const NotificationPresentation presentation = NotificationPresentation::forItem(item);
    const LocalNotificationVisual visual = NotificationPresentation::visualFor(item);
    const int left = rect.left() + style.rowHorizontalPadding;
    const int top = rect.top() + style.rowVerticalPadding;
    const int textLeft = left + style.badgeSize + style.columnSpacing;
    // With a rect of 200 pixels from 0, right() is 199 and textLeft is 16 + 40 + 12 = 68, which
    // leaves 199 - 16 - 68 = 115 for the texts. The floor of 40 keeps the width positive in very
    // narrow rows.
    const int textWidth = std::max(40, rect.right() - style.rowHorizontalPadding - textLeft);

    // Background first, so that the texts' heights decide the painted height.
    if (painter) {
        painter->fillRect(rect, style.rowBackground);
        // Set after the background fill, so the row stays opaque and only its contents are dimmed
        // while the notice is being opened.
        if (!enabled)
            painter->setOpacity(0.6);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(visual.background);
        const QRectF badge(left, top, style.badgeSize, style.badgeSize);
        painter->drawEllipse(badge);
        // Centres the glyph in the badge: (40 - 22) / 2 gives 9 pixels on each side.
        const qreal inset = (style.badgeSize - style.glyphSize) / 2.0;
        LocalNotificationTypeIcon::paint(*painter, visual.kind, badge.adjusted(inset, inset, -inset, -inset),
            visual.foreground);
    }

    int y = top;
    // The weight depends on the read state and can change where the title wraps, so marking a
    // notice as read may change the row's height.
    y += layoutNoticeText(painter, item.title, {}, item.isRead ? style.titleReadFont : style.titleFont, style.title,
        textLeft, y, textWidth, 2);
    y += style.lineSpacing;

    QList<QTextLayout::FormatRange> emphasis;
    QString text;
    for (const NotificationTextRun &run : NotificationPresentation::textRuns(item)) {
        if (run.emphasised) {
            QTextLayout::FormatRange range;
            // The length of the text joined so far is where this run begins. After a plain run of
            // 3 characters, an emphasised run of 2 gets start 3 and length 2.
            range.start = int(text.size());
            range.length = int(run.text.size());
            range.format.setFontWeight(QFont::DemiBold);
            emphasis.append(range);
        }
        text += run.text;
    }
    const int textHeight = layoutNoticeText(painter, text, emphasis, style.textFont, style.text, textLeft, y, textWidth, 3);
    // An empty text takes no height, and its gap is dropped too.
    if (textHeight > 0)
        y += textHeight + style.lineSpacing;

    if (presentation.statusLabel) {
        const QFontMetrics metrics(style.chipFont);
        // The chip fits its label on one line: the label's width plus 16 pixels and the font's
        // height plus 4. It is not limited to textWidth.
        const QRect chip(textLeft, y, metrics.horizontalAdvance(*presentation.statusLabel) + 2 * style.chipHorizontalPadding,
            metrics.height() + 2 * style.chipVerticalPadding);
        if (painter) {
            QColor fill = presentation.statusColor;
            fill.setAlphaF(0.09f);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(chip, style.chipRadius, style.chipRadius);
            painter->setPen(presentation.statusTextColor());
            painter->setFont(style.chipFont);
            painter->drawText(chip, Qt::AlignCenter, *presentation.statusLabel);
        }
        y += chip.height() + style.lineSpacing;
    }

    const QFontMetrics small(style.smallFont);
    if (!time.isEmpty() || !item.isRead) {
        // The line is at least as high as the dot, so the dot fits even beside a very small font.
        const int lineHeight = std::max(small.height(), style.unreadDotSize);
        if (painter) {
            int right = rect.right() - style.rowHorizontalPadding;
            if (!item.isRead) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(style.unreadDot);
                painter->drawEllipse(QRect(right - style.unreadDotSize, y + (lineHeight - style.unreadDotSize) / 2,
                    style.unreadDotSize, style.unreadDotSize));
                // Moves the right edge of the time 9 + 8 = 17 pixels to the left, so it ends clear
                // of the dot. For a read notice the time reaches the padding itself.
                right -= style.unreadDotSize + style.lineSpacing * 2;
            }
            if (!time.isEmpty()) {
                painter->setPen(style.muted);
                painter->setFont(style.smallFont);
                painter->drawText(QRect(textLeft, y, right - textLeft, lineHeight), Qt::AlignRight | Qt::AlignVCenter, time);
            }
        }
        y += lineHeight;
    }
    const int height = std::max(style.rowMinHeight, y + style.rowVerticalPadding - rect.top());
    if (painter) {
        // Undoes the dimming, so the divider looks the same under enabled and disabled rows.
        painter->setOpacity(1.0);
        painter->setPen(style.divider);
        painter->drawLine(rect.left() + textLeft - rect.left(), rect.top() + height - 1, rect.right(), rect.top() + height - 1);
    }
    // The badge with its padding needs 40 + 24 = 64 pixels, so a row with little text is still
    // high enough for it.
    return std::max(height, style.badgeSize + 2 * style.rowVerticalPadding);
}
