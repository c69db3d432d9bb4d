/*
 * Draws the picker's rows straight from the model's roles, without the base class's painting, so
 * selection and hover leave no trace. The view takes each row's height from sizeHint and hands the
 * resulting rectangle to paint, which splits off the heading and lays out the avatar, the mark and
 * the texts in the rest. Both read the hidden and section roles in the same way and must stay in
 * step, or the contents would no longer fit their rows.
 */
#include "components/messages/managed_group_member_delegate.h"

#include "components/common/nuvo_icons.h"
#include "components/messages/group_invitee_picker_style.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The tick box of a candidate, ticked or empty.
void paintInviteeCheckBox(QPainter &painter, const QRectF &check, bool checked)
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    painter.save();
    if (checked) {
        QPainterPath round;
        round.addRoundedRect(check, 4, 4);
        painter.fillPath(round, style.check);
        // The tick is 4 px smaller than its box, which leaves a 2 px rim of the fill on each side.
        const qreal icon = style.checkSize - 4;
        NuvoIcons::paint(painter, NuvoIconShape::Check,
            QRectF(check.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), style.surface);
    } else {
        painter.setPen(QPen(style.checkBorder, 1.5));
        painter.setBrush(Qt::NoBrush);
        // The inset is half of the 1.5 px pen, so the outline stays inside the box instead of
        // straddling its edge.
        painter.drawRoundedRect(check.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    }
    painter.restore();
}

// The band of a section's index letter, on the page's background.
void paintInviteeHeading(QPainter &painter, const QRect &band, const QString &letter)
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    painter.save();
    painter.fillRect(band, style.pageBackground);
    painter.setFont(style.header.font);
    painter.setPen(style.header.color);
    painter.drawText(band.adjusted(style.rowPadding.left(), 0, -style.rowPadding.right(), 0),
        Qt::AlignLeft | Qt::AlignVCenter, letter);
    painter.restore();
}

} // namespace

void ManagedGroupMemberDelegate::bind(ImageLoader *loader, QWidget *view)
{
    // A null loader is ignored and leaves an earlier binding in place.
    if (loader)
        m_avatars.bind(loader, view);
}

QSize ManagedGroupMemberDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The row stays in the model and only collapses, so the indexes of the other rows do not
    // shift.
    if (index.data(HiddenRole).toBool())
        return { option.rect.width(), 0 };
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    const bool heading = !index.data(SectionRole).toString().isEmpty();
    return { option.rect.width(), style.rowHeight + (heading ? style.headerHeight : 0) };
}

void ManagedGroupMemberDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.data(HiddenRole).toBool())
        return;
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    QRect box = option.rect;
    const QString name = index.data(NameRole).toString();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (const QString letter = index.data(SectionRole).toString(); !letter.isEmpty()) {
        const QRect heading(box.left(), box.top(), box.width(), style.headerHeight);
        paintInviteeHeading(*painter, heading, letter);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: a 28 px heading at
        // y = 100 covers 100 to 127 and the row proper starts at 128. Only the top edge moves, and
        // everything below is placed within the reduced box.
        box.setTop(heading.bottom() + 1);
    }
    painter->fillRect(box, style.surface);
    // The divider lies on the last pixel row of the box, so it has to come after the surface fill,
    // which would cover it.
    painter->fillRect(
        QRect(box.left() + style.rowPadding.left(), box.bottom(), box.width() - style.rowPadding.left(), 1),
        style.divider);

    // QRect::center() rounds down, which the + 1 makes up for: in a 56 px row from y = 0 the
    // centre is 27, and a 36 px avatar starts at 27 - 18 + 1 = 10, leaving 10 px above and below.
    const QRect avatar(box.left() + style.rowPadding.left(), box.center().y() - style.avatarSize / 2 + 1,
        style.avatarSize, style.avatarSize);
    const QString url = index.data(AvatarUrlRole).toString().trimmed();
    // A null picture stands for no address or no loader, and the name's initial is passed along
    // for that case.
    const QImage picture = url.isEmpty() || !m_avatars.hasLoader() ? QImage() : m_avatars.picture(url, avatar.size());
    PaintedAvatars::paint(painter, avatar, picture, PaintedAvatars::initialOf(name, QStringLiteral("群")),
        style.avatarPlaceholder, style.avatarIcon, style.name.font);

    const QRectF check(box.right() - style.rowPadding.right() - style.checkSize,
        box.center().y() - style.checkSize / 2.0 + 0.5, style.checkSize, style.checkSize);
    // With a single choice the circle looks the same for every row; the checked role is not read.
    if (m_singleChoice)
        NuvoIcons::icon(NuvoIconShape::RadioCircle, style.note.color, style.checkSize).paint(painter, check.toRect());
    else
        paintInviteeCheckBox(*painter, check, index.data(CheckedRole).toBool());

    // The texts get what is left between the avatar and the mark, less 12 px at each side. Both
    // are elided to this width, so a long name ends in dots before it reaches the mark.
    const qreal left = avatar.right() + 12;
    const qreal width = check.left() - 12 - left;
    const QFontMetricsF nameMetrics(style.name.font);
    const QFontMetricsF noteMetrics(style.note.font);
    // A candidate without a line under it has its name in the middle of the row.
    const QString subtitle = index.data(SubtitleRole).toString();
    // Name, a 2 px gap and subtitle are centred as one block: heights of 20 and 16 make 38, so the
    // name starts 19 px above the centre, or 10 px above it when there is no subtitle.
    const qreal top = box.center().y() - (nameMetrics.height() + (subtitle.isEmpty() ? 0 : 2 + noteMetrics.height())) / 2;
    painter->setFont(style.name.font);
    painter->setPen(style.name.color);
    painter->drawText(QRectF(left, top, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        nameMetrics.elidedText(name, Qt::ElideRight, width));
    // This early exit needs its own restore to balance the save above.
    if (subtitle.isEmpty()) {
        painter->restore();
        return;
    }
    painter->setFont(style.note.font);
    painter->setPen(style.note.color);
    painter->drawText(QRectF(left, top + nameMetrics.height() + 2, width, noteMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        noteMetrics.elidedText(subtitle, Qt::ElideRight, width));
    painter->restore();
}
