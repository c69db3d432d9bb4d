#include "components/messages/managed_group_member_delegate.h"

#include "components/common/nuvo_icons.h"
#include "components/messages/group_invitee_delegate.h"
#include "components/messages/group_invitee_picker_style.h"

#include <QPainter>
#include <QPainterPath>

void ManagedGroupMemberDelegate::bind(ImageLoader *loader, QWidget *view)
{
    if (loader)
        m_avatars.bind(loader, view);
}

QSize ManagedGroupMemberDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    const bool heading = !index.data(SectionRole).toString().isEmpty();
    return { option.rect.width(), style.rowHeight + (heading ? style.headerHeight : 0) };
}

void ManagedGroupMemberDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    QRect box = option.rect;
    const QString name = index.data(NameRole).toString();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (const QString letter = index.data(SectionRole).toString(); !letter.isEmpty()) {
        const QRect heading(box.left(), box.top(), box.width(), style.headerHeight);
        paintInviteeHeading(*painter, heading, letter);
        box.setTop(heading.bottom() + 1);
    }
    painter->fillRect(box, style.surface);
    painter->fillRect(
        QRect(box.left() + style.rowPadding.left(), box.bottom(), box.width() - style.rowPadding.left(), 1),
        style.divider);

    const QRect avatar(box.left() + style.rowPadding.left(), box.center().y() - style.avatarSize / 2 + 1,
        style.avatarSize, style.avatarSize);
    const QString url = index.data(AvatarUrlRole).toString().trimmed();
    const QImage picture = url.isEmpty() || !m_avatars.hasLoader() ? QImage() : m_avatars.picture(url, avatar.size());
    PaintedAvatars::paint(painter, avatar, picture, PaintedAvatars::initialOf(name, QStringLiteral("群")),
        style.avatarPlaceholder, style.avatarIcon, style.name.font);

    const QRectF check(box.right() - style.rowPadding.right() - style.checkSize,
        box.center().y() - style.checkSize / 2.0 + 0.5, style.checkSize, style.checkSize);
    if (m_singleChoice)
        NuvoIcons::icon(NuvoIconShape::RadioCircle, style.note.color, style.checkSize).paint(painter, check.toRect());
    else
        paintInviteeCheckBox(*painter, check, index.data(CheckedRole).toBool());

    const qreal left = avatar.right() + 12;
    const qreal width = check.left() - 12 - left;
    const QFontMetricsF nameMetrics(style.name.font);
    const QFontMetricsF noteMetrics(style.note.font);
    const qreal top = box.center().y() - (nameMetrics.height() + 2 + noteMetrics.height()) / 2;
    painter->setFont(style.name.font);
    painter->setPen(style.name.color);
    painter->drawText(QRectF(left, top, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        nameMetrics.elidedText(name, Qt::ElideRight, width));
    painter->setFont(style.note.font);
    painter->setPen(style.note.color);
    painter->drawText(QRectF(left, top + nameMetrics.height() + 2, width, noteMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        noteMetrics.elidedText(index.data(SubtitleRole).toString(), Qt::ElideRight, width));
    painter->restore();
}
