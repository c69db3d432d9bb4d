#include "components/messages/group_notice_avatar.h"

#include "components/common/nuvo_network_image.h"
#include "components/messages/group_notice_style.h"
#include "utils/text.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>

namespace {

QLabel *groupNoticeInitial(const QString &name)
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    auto *label = new QLabel(GroupNoticeAvatar::initialOf(name));
    label->setAlignment(Qt::AlignCenter);
    QFont font = style.name.font;
    font.setBold(true);
    label->setFont(font);
    // Half the avatar size as the radius turns the square label into a disc: 46 px gives 23.
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; }")
                             .arg(style.avatarFill.name(), style.accent.name())
                             .arg(style.avatarSize / 2));
    return label;
}

} // namespace

GroupNoticeAvatar::GroupNoticeAvatar(const QString &url, const QString &name, QWidget *parent)
    : QWidget(parent)
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    setFixedSize(style.avatarSize, style.avatarSize);
    auto *stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    NuvoNetworkImageOptions options;
    options.fit = NuvoBoxFit::Cover;
    options.cacheWidth = style.avatarDecode;
    options.cacheHeight = style.avatarDecode;
    options.maxDiskWidth = style.avatarDiskBound;
    options.maxDiskHeight = style.avatarDiskBound;
    auto *image = new NuvoNetworkImage(options);
    image->setPlaceholder(groupNoticeInitial(name));
    // A second label, so the loading and failed states each have a widget of their own.
    image->setErrorWidget(groupNoticeInitial(name));
    image->setUrl(url);
    // Round: the picture is clipped by the widget's mask.
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, style.avatarSize, style.avatarSize));
    image->setMask(QRegion(circle.toFillPolygon().toPolygon()));
    stack->addWidget(image);
}

QString GroupNoticeAvatar::initialOf(const QString &name)
{
    const QString trimmed = Text::trim(name);
    // Checked before at(0), which needs at least one character. A blank name gives "?", and "
    // Anna" gives "A".
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // A surrogate pair is one character.
    return trimmed.left(trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1);
}
