/*
 * Draws a recipient's row from the model's roles and tells where its reload icon sits. Painting
 * goes from back to front: surface and divider, avatar, then the name with its trailing icon or
 * the name with a note. The avatar picture comes from the shared image source; while it gives
 * none, an icon stands in, and a later repaint shows the picture. The list hit-tests clicks with
 * the same rectangle that places the reload icon here, so the two cannot drift apart.
 */
#include "components/share/share_recipient_delegate.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_wrapped_text.h"
#include "components/messages/message_timeline_images.h"
#include "platform/images/image_loader.h"
#include "components/share/share_picker_style.h"
#include "components/share/share_recipient_list_model.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

// The name in at most two lines, the second cut with an ellipsis.
void paintShareRecipientName(QPainter *painter, const QString &name, const QRectF &box, const NuvoTextStyle &style)
{
    const QFontMetricsF metrics(style.font);
    QTextLayout layout(name, style.font);
    layout.setTextOption(NuvoWrappedText::option());
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the line is read: it decides where the text breaks, and so
        // what textLength() returns.
        line.setLineWidth(box.width());
        lines << name.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    // Text is left over when both lines together are shorter than the name. With lines of 12 and
    // 11 characters in a name of 30, everything from character 12 on is elided into the second
    // line, so the ellipsis marks the real cut.
    if (lines.size() == 2 && lines.at(0).size() + lines.at(1).size() < name.size())
        lines[1] = metrics.elidedText(name.mid(lines.at(0).size()), Qt::ElideRight, box.width());
    painter->setFont(style.font);
    painter->setPen(style.color);
    qreal y = box.top();
    for (const QString &line : lines) {
        painter->drawText(QRectF(box.left(), y, box.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}

} // namespace

ShareRecipientDelegate::ShareRecipientDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// The square is 12 pixels larger than the icon, which gives the click some margin. QRect::right()
// is the last pixel inside, hence the + 1: a row ending at 359 with padding 16 and size 32 gives
// left 312 and right 343, which is 359 - 16.
QRect ShareRecipientDelegate::reloadRect(const QRect &row)
{
    const SharePickerStyle &style = SharePickerStyle::standard();
    const int size = style.rowIconSize + 12;
    return QRect(row.right() - style.rowPadding.right() - size + 1, row.center().y() - size / 2, size, size);
}

QSize ShareRecipientDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The height does not depend on the index; the list's uniform item sizes rely on that. Names
    // must therefore fit the fixed row, which the limit of two lines serves.
    return QSize(option.rect.width(), SharePickerStyle::standard().rowHeight);
}

void ShareRecipientDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SharePickerStyle &style = SharePickerStyle::standard();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    painter->fillRect(row, style.surface);
    // The divider belongs to the top of the lower row, so the first row has none. It starts at the
    // left padding and runs to the right edge.
    if (index.row() > 0)
        painter->fillRect(QRect(row.left() + style.rowPadding.left(), row.top(), row.width() - style.rowPadding.left(), 1),
            style.divider);

    const bool group = index.data(ShareRecipientListModel::IsGroupRole).toBool();
    const bool valid = index.data(ShareRecipientListModel::IsValidRole).toBool();
    const QRectF avatar(row.left() + style.rowPadding.left(), row.center().y() - style.avatarSize / 2.0 + 0.5,
        style.avatarSize, style.avatarSize);
    QPainterPath clip;
    if (group)
        clip.addRoundedRect(avatar, style.avatarRadius, style.avatarRadius);
    else
        clip.addEllipse(avatar);
    const QString url = index.data(ShareRecipientListModel::AvatarUrlRole).toString();
    // The size is asked for in device pixels to stay sharp: an avatar of 40 on a screen with ratio
    // 2 requests 80 x 80. Without an image source or a URL the image stays null and the icon is
    // drawn.
    const QImage picture = m_images && !url.trimmed().isEmpty()
        ? m_images->remote(url, QSize(style.avatarSize, style.avatarSize) * painter->device()->devicePixelRatioF())
        : QImage();
    painter->fillPath(clip, style.avatarPlaceholder);
    if (!picture.isNull()) {
        // The inner save and restore confine the clip to the picture; otherwise it would also cut
        // off the name and the trailing icon.
        painter->save();
        painter->setClipPath(clip);
        // Scales the picture to cover the avatar and lets the clip cut the excess: 160 x 80 in a
        // 40 x 40 avatar becomes 80 x 40, centred, losing 20 on the left and right.
        const QSizeF cover = QSizeF(picture.size()).scaled(avatar.size(), Qt::KeepAspectRatioByExpanding);
        painter->drawImage(QRectF(avatar.center() - QPointF(cover.width() / 2, cover.height() / 2), cover), picture);
        painter->restore();
    } else {
        const qreal icon = style.avatarIconSize;
        NuvoIcons::paint(*painter, group ? NuvoIconShape::People : NuvoIconShape::Person,
            QRectF(avatar.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), style.avatarIcon);
    }

    const qreal textLeft = avatar.right() + 12;
    // Kept free in each row, with or without an icon. It exceeds the 12 that reloadRect() adds to
    // the icon, so the text stays clear of the clickable square.
    const qreal trailing = style.rowIconSize + 16;
    const QRectF textBox(textLeft, row.top() + style.rowPadding.top(),
        row.right() - style.rowPadding.right() - trailing - textLeft, row.height() - style.rowPadding.top() - style.rowPadding.bottom());
    const QString name = index.data(ShareRecipientListModel::NameRole).toString();
    if (valid) {
        const QFontMetricsF metrics(style.name.font);
        const bool twoLines = metrics.horizontalAdvance(name) > textBox.width();
        // Must match the steps of paintShareRecipientName(), one line spacing and then a line's
        // height, or the name would sit off centre.
        const qreal height = twoLines ? metrics.lineSpacing() + metrics.height() : metrics.height();
        paintShareRecipientName(painter, name,
            QRectF(textBox.left(), row.center().y() - height / 2, textBox.width(), height), style.name);
        const qreal size = style.rowIconSize;
        NuvoIcons::paint(*painter, NuvoIconShape::ChevronRight,
            QRectF(row.right() - style.rowPadding.right() - size, row.center().y() - size / 2, size, size), style.chevron);
    } else {
        const QFontMetricsF nameMetrics(style.name.font);
        const QFontMetricsF noteMetrics(style.note.font);
        // Name, a gap of 2 and the note are centred as one block: heights of 18 and 14 make 34, so
        // the name starts 17 above the row's centre. The name gets a single line here to leave
        // room for the note.
        const qreal height = nameMetrics.height() + 2 + noteMetrics.height();
        const qreal top = row.center().y() - height / 2;
        painter->setFont(style.name.font);
        painter->setPen(style.name.color);
        painter->drawText(QRectF(textBox.left(), top, textBox.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            nameMetrics.elidedText(name, Qt::ElideRight, textBox.width()));
        painter->setFont(style.note.font);
        painter->setPen(style.note.color);
        painter->drawText(QRectF(textBox.left(), top + nameMetrics.height() + 2, textBox.width(), noteMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, kUnavailableText);
        if (group) {
            const QRect reload = reloadRect(row);
            const qreal size = style.rowIconSize;
            // The icon is centred in the larger clickable square, and takes the chevron's colour
            // while the list is disabled.
            NuvoIcons::paint(*painter, NuvoIconShape::Refresh,
                QRectF(QPointF(reload.center()) - QPointF(size / 2, size / 2), QSizeF(size, size)),
                (option.state & QStyle::State_Enabled) ? style.accent : style.chevron);
        }
    }
    painter->restore();
}
