/*
 * Draws the rows of the invitee list: letter headings and people with check box, avatar and name.
 * Row data is taken from the model's rows() by row number, not through data(), and the row's kind
 * decides both height and drawing. A person's row is laid out from left to right, each part placed
 * from the right edge of the one before. The check box and heading painters are free functions
 * that restore the painter they are given.
 */
#include "components/messages/group_invitee_delegate.h"

#include "components/common/nuvo_icons.h"
#include "components/messages/group_invitee_list_model.h"
#include "components/messages/group_invitee_picker_style.h"
#include "components/messages/message_timeline_images.h"

#include <QPainter>
#include <QPainterPath>

// Indexes passed to this delegate must be rows of this very model: the row number is looked up in
// it directly, so a sorting or filtering proxy in between would show the wrong people.
GroupInviteeDelegate::GroupInviteeDelegate(const GroupInviteeListModel *model, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
{
}

// Images are optional: with none set, paint falls back to the person icon.
void GroupInviteeDelegate::setImages(MessageTimelineImages *images)
{
    m_images = images;
}

QSize GroupInviteeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    const bool header = m_model->rows().at(index.row()).kind == ChatGroupFriendRow::Kind::header;
    return QSize(option.rect.width(), header ? style.headerHeight : style.rowHeight);
}

void paintInviteeCheckBox(QPainter &painter, const QRectF &check, bool checked)
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    painter.save();
    if (checked) {
        QPainterPath round;
        round.addRoundedRect(check, 4, 4);
        painter.fillPath(round, style.check);
        // Four less than the box, which leaves 2 free on each side of the centred tick.
        const qreal icon = style.checkSize - 4;
        NuvoIcons::paint(painter, NuvoIconShape::Check,
            QRectF(check.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), style.surface);
    } else {
        painter.setPen(QPen(style.checkBorder, 1.5));
        painter.setBrush(Qt::NoBrush);
        // Inset by half of the 1.5 pen, so the outline stays within check and the empty box looks
        // as large as the filled one.
        painter.drawRoundedRect(check.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    }
    painter.restore();
}

void paintInviteeHeading(QPainter &painter, const QRect &band, const QString &letter)
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    painter.save();
    // The band is filled edge to edge; the row padding moves the letter alone.
    painter.fillRect(band, style.pageBackground);
    painter.setFont(style.header.font);
    painter.setPen(style.header.color);
    painter.drawText(band.adjusted(style.rowPadding.left(), 0, -style.rowPadding.right(), 0),
        Qt::AlignLeft | Qt::AlignVCenter, letter);
    painter.restore();
}

void GroupInviteeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    const ChatGroupFriendRow &row = m_model->rows().at(index.row());
    const QRect box = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (row.kind == ChatGroupFriendRow::Kind::header) {
        paintInviteeHeading(*painter, box, row.letter);
        // The early return needs its own restore to match the save above.
        painter->restore();
        return;
    }
    const bool enabled = option.state & QStyle::State_Enabled;
    painter->fillRect(box, style.surface);
    // The divider starts at the left padding and lies on the row's last pixel line, which is what
    // QRect::bottom() gives.
    painter->fillRect(QRect(box.left() + style.rowPadding.left(), box.bottom(), box.width() - style.rowPadding.left(), 1),
        style.divider);
    // Set after background and divider, so a disabled row fades its contents while the surface
    // stays opaque.
    if (!enabled)
        painter->setOpacity(0.5);

    // QRect::center() works in whole pixels, hence the added half: a row 57 high from 0 has its
    // centre at 28, its true middle at 28.5.
    const QRectF check(box.left() + style.rowPadding.left(), box.center().y() - style.checkSize / 2.0 + 0.5,
        style.checkSize, style.checkSize);
    paintInviteeCheckBox(*painter, check, row.checked);

    const QRectF avatar(check.right() + 12, box.center().y() - style.avatarSize / 2.0 + 0.5, style.avatarSize,
        style.avatarSize);
    QPainterPath clip;
    clip.addEllipse(avatar);
    painter->fillPath(clip, style.avatarPlaceholder);
    const QString url = row.person.avatarUrl.trimmed();
    // The picture is asked for in device pixels: an avatar of 40 on a screen scale of 1.5 asks for
    // 60. A blank address asks for nothing.
    const QImage picture = m_images && !url.isEmpty()
        ? m_images->remote(url, QSize(style.avatarSize, style.avatarSize) * painter->device()->devicePixelRatioF())
        : QImage();
    if (!picture.isNull()) {
        // A save of its own, so the round clip ends with the picture and does not cut off the name
        // drawn next.
        painter->save();
        painter->setClipPath(clip);
        // The picture covers the circle without distortion: 80 by 40 in an avatar of 40 keeps its
        // size, and 20 is cut off at either side.
        const QSizeF cover = QSizeF(picture.size()).scaled(avatar.size(), Qt::KeepAspectRatioByExpanding);
        painter->drawImage(QRectF(avatar.center() - QPointF(cover.width() / 2, cover.height() / 2), cover), picture);
        painter->restore();
    } else {
        const qreal icon = style.avatarIconSize;
        NuvoIcons::paint(*painter, NuvoIconShape::Person,
            QRectF(avatar.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), style.avatarIcon);
    }

    const qreal left = avatar.right() + 12;
    const qreal width = box.right() - style.rowPadding.right() - left;
    const QFontMetricsF nameMetrics(style.name.font);
    const QFontMetricsF noteMetrics(style.note.font);
    // Name and note are centred as one block: heights of 18 and 14 with the gap of 2 make 34, so
    // the name starts 17 above the centre. Without a note the name is centred alone.
    const qreal height = nameMetrics.height() + (row.fromManagedGroup ? 2 + noteMetrics.height() : 0);
    const qreal top = box.center().y() - height / 2;
    painter->setFont(style.name.font);
    painter->setPen(style.name.color);
    // Shortened to the width left after the avatar and right padding, so a long name ends in an
    // ellipsis inside the row.
    painter->drawText(QRectF(left, top, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        nameMetrics.elidedText(row.name, Qt::ElideRight, width));
    if (row.fromManagedGroup) {
        painter->setFont(style.note.font);
        painter->setPen(style.note.color);
        painter->drawText(QRectF(left, top + nameMetrics.height() + 2, width, noteMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, m_managedNote);
    }
    painter->restore();
}
