/*
 * Paints one row per chat group and turns clicks on it into signals. paint() asks the content
 * source for the row, builds a key from what the row shows and reuses the pixmap cached under that
 * key; only a miss runs paintRow(). Anything new that paintRow() draws therefore has to enter
 * rowKey() too, or old pixmaps stay on screen. The join button has no widget: joinButtonRect()
 * places it for both painting and clicks, and the set of busy groups decides whether it shows an
 * arc and ignores clicks.
 */
#include "components/mine/mine_chat_group_tile.h"

#include "components/chat/group_composite_avatar.h"
#include "components/messages/message_timeline_images.h"
#include "components/mine/mine_collection_style.h"
#include "components/mine/mine_collection_text.h"
#include "components/mine/paged_collection_model.h"
#include "utils/text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

int mineTileTextWidth(const QFont &font, const QString &text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

} // namespace

MineChatGroupTile::MineChatGroupTile(ContentSource content, MessageTimelineImages *images, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_content(std::move(content))
    , m_images(images)
{
}

// A role that matches none of the three names, an empty one included, is shown as a plain member.
MineChatGroupTile::Pill MineChatGroupTile::rolePill(const QString &role)
{
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    if (role == QLatin1String("unknown"))
        return { QStringLiteral("待同步"), s.unknownRoleText, s.unknownRoleFill };
    if (role == QLatin1String("owner"))
        return { QStringLiteral("群主"), s.ownerRoleText, s.ownerRoleFill };
    if (role == QLatin1String("admin"))
        return { QStringLiteral("管理员"), s.adminRoleText, s.adminRoleFill };
    return { QStringLiteral("成员"), s.memberRoleText, s.memberRoleFill };
}

// A remark of nothing but white space counts as none, and the group's name is shown.
QString MineChatGroupTile::title(const MineChatGroupTileContent &content)
{
    const QString remark = content.remark ? Text::trim(*content.remark) : QString();
    return remark.isEmpty() ? content.group.name : remark;
}

bool MineChatGroupTile::showsRolePill(const MineChatGroupTileContent &content)
{
    return content.group.myStatus == QLatin1String("active");
}

// No label means no button: both the content's joinable flag and the group's own check must allow
// it. Any policy other than approval gets the direct join wording.
std::optional<QString> MineChatGroupTile::joinLabel(const MineChatGroupTileContent &content)
{
    if (!content.joinable || !content.group.canRequestJoin())
        return std::nullopt;
    return content.group.joinPolicy == QLatin1String("approval") ? QStringLiteral("申请加入")
                                                                 : QStringLiteral("加入群聊");
}

QRect MineChatGroupTile::joinButtonRect(const QRect &row, const MineChatGroupTileContent &content)
{
    const std::optional<QString> label = joinLabel(content);
    if (!label)
        return {};
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    const int width = mineTileTextWidth(s.joinText.font, *label) + 2 * s.joinPadding;
    // QRect::right() is the last pixel inside, hence the + 1. In a row 375 wide with padding 16, a
    // button 80 wide starts at 374 - 16 - 80 + 1 = 279 and ends at 358, leaving 16 pixels free.
    return QRect(row.right() - s.groupRowPadding - width + 1, row.center().y() - s.joinHeight / 2, width, s.joinHeight);
}

std::optional<MineChatGroupTileContent> MineChatGroupTile::contentOf(const QModelIndex &index) const
{
    return m_content ? m_content(index.data(PagedCollectionModel::ItemRole)) : std::nullopt;
}

QSize MineChatGroupTile::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return { option.rect.width(), MineCollectionStyle::standard().groupRowHeight };
}

void MineChatGroupTile::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const std::optional<MineChatGroupTileContent> content = contentOf(index);
    if (!content || option.rect.isEmpty())
        return;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QString key = rowKey(*content, option.rect.size(), ratio);
    if (const QPixmap *cached = m_rows.object(key)) {
        painter->drawPixmap(option.rect.topLeft(), *cached);
        return;
    }
    // Sized in device pixels and tagged with the ratio, so the row is sharp while paintRow() still
    // works in logical units: 375 by 72 at 2 becomes 750 by 144.
    auto *pixmap = new QPixmap(option.rect.size() * ratio);
    pixmap->setDevicePixelRatio(ratio);
    pixmap->fill(Qt::transparent);
    {
        QPainter rowPainter(pixmap);
        paintRow(rowPainter, QRect(QPoint(0, 0), option.rect.size()), *content);
    }
    // Drawn before the insert, because the cache takes ownership and may delete at once an entry
    // that does not fit.
    painter->drawPixmap(option.rect.topLeft(), *pixmap);
    m_rows.insert(key, pixmap);
}

// Starts like 7|375x72@2|Climbers|admin| and goes on with the meta line, the join label and b for
// a busy group. The row's position is left out, so a group can keep its pixmap when it moves in
// the list. Pictures enter by whether they are loaded, so the key changes when one arrives and the
// row is painted anew.
QString MineChatGroupTile::rowKey(const MineChatGroupTileContent &content, const QSize &size, qreal ratio) const
{
    const ChatGroupSummary &group = content.group;
    QString key = QString::number(group.id) + u'|' + QString::number(size.width()) + u'x'
        + QString::number(size.height()) + u'@' + QString::number(ratio) + u'|' + title(content) + u'|'
        + (showsRolePill(content) ? group.myRole : QString()) + u'|' + MineCollectionText::chatGroupSummaryMeta(group)
        + u'|' + joinLabel(content).value_or(QString()) + u'|' + (m_busy.contains(group.id) ? u'b' : u'-');
    // The pictures shown: the group's own once loaded, and each member's picture or letter.
    const QString image = Text::trim(group.avatarUrl);
    const bool groupImage = m_images && !image.isEmpty()
        && !m_images->remote(image, GroupCompositeAvatar::groupImageDecodeSize()).isNull();
    key += groupImage ? u'I' : u'-';
    // Once the group's own picture is there the members do not count, so a change among them costs
    // no new pixmap.
    if (!groupImage) {
        for (const ChatGroupAvatarMember &member : group.avatarMembers.mid(0, GroupCompositeAvatar::kMaxMembers)) {
            const QString address = Text::trim(member.avatarUrl);
            const bool ready = m_images && !address.isEmpty()
                && !m_images->remote(address, GroupCompositeAvatar::memberImageDecodeSize()).isNull();
            key += ready ? QString(QStringLiteral("|*") + address)
                         : QString(u'|' + (m_names ? m_names(member) : member.nickname));
        }
    }
    return key;
}

void MineChatGroupTile::paintRow(QPainter &target, const QRect &row, const MineChatGroupTileContent &rowContent) const
{
    const MineChatGroupTileContent *content = &rowContent;
    QPainter *painter = &target;
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(row, s.rowBackground);

    // center() is a whole pixel and the 0.5 moves to its middle: in a row 73 high that is 36 +
    // 0.5, the exact middle.
    const QRectF avatar(row.left() + s.groupRowPadding, row.center().y() - s.groupAvatar / 2.0 + 0.5, s.groupAvatar,
        s.groupAvatar);
    {
        QPainterPath clip;
        clip.addRoundedRect(avatar, s.groupAvatarRadius, s.groupAvatarRadius);
        painter->save();
        painter->setClipPath(clip);
        MessageTimelineImages *images = m_images;
        const GroupCompositeAvatar::ImageSource source = [images](const QString &address, QSize size) {
            return images ? images->remote(address, size) : QImage();
        };
        GroupCompositeAvatar::paint(*painter, avatar,
            GroupCompositeAvatar::Content { content->group.avatarMembers, content->group.avatarUrl, {} }, source,
            m_names);
        painter->restore();
    }

    const QRect button = joinButtonRect(row, *content);
    const int textLeft = int(avatar.right()) + s.groupTextGap;
    const int textRight = (button.isEmpty() ? row.right() - s.groupRowPadding : button.left() - s.joinGap);
    const int nameHeight = QFontMetrics(s.groupName.font).height();
    const int metaHeight = QFontMetrics(s.groupMeta.font).height();
    // Centres the two lines as one block: heights 20 and 16 with a gap of 4 make 40, so around 36
    // the block starts at 16.
    const int blockTop = row.center().y() - (nameHeight + s.groupLineGap + metaHeight) / 2;

    // The name gives way to the pill, which keeps its own width.
    int pillWidth = 0;
    Pill pill;
    if (showsRolePill(*content)) {
        pill = rolePill(content->group.myRole);
        pillWidth = std::min(s.pillMaxWidth, mineTileTextWidth(s.pillText.font, pill.text) + 2 * s.pillPadding);
    }
    // With 200 between the text edges, a pill of 36 and a gap of 6 leave the name 158. The clamp
    // stops a narrow row from giving a negative width.
    const int nameRoom = std::max(0, textRight - textLeft - (pillWidth > 0 ? pillWidth + s.pillGap : 0));
    painter->setFont(s.groupName.font);
    painter->setPen(s.groupName.color);
    const QString name = QFontMetrics(s.groupName.font).elidedText(title(*content), Qt::ElideRight, nameRoom);
    const QRect nameRect(textLeft, blockTop, nameRoom, nameHeight);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (pillWidth > 0) {
        // Measured after eliding, so the pill follows a short name directly instead of sitting at
        // the far end of its room.
        const int nameWidth = mineTileTextWidth(s.groupName.font, name);
        const QRectF pillRect(textLeft + nameWidth + s.pillGap, nameRect.center().y() - s.pillHeight / 2.0 + 0.5,
            pillWidth, s.pillHeight);
        painter->setPen(Qt::NoPen);
        painter->setBrush(pill.fill);
        painter->drawRoundedRect(pillRect, s.pillHeight / 2.0, s.pillHeight / 2.0);
        // A pill in the row's own colour would be invisible, so it gets an outline. Half a pixel
        // inward keeps the line within the pill's edge.
        if (pill.fill == s.rowBackground) {
            painter->setPen(s.divider);
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(pillRect.adjusted(0.5, 0.5, -0.5, -0.5), s.pillHeight / 2.0, s.pillHeight / 2.0);
        }
        painter->setFont(s.pillText.font);
        painter->setPen(pill.textColor);
        painter->drawText(pillRect, Qt::AlignCenter,
            QFontMetrics(s.pillText.font).elidedText(pill.text, Qt::ElideRight, pillWidth - 2 * s.pillPadding));
    }

    painter->setFont(s.groupMeta.font);
    painter->setPen(s.groupMeta.color);
    const QString meta = QFontMetrics(s.groupMeta.font)
                             .elidedText(MineCollectionText::chatGroupSummaryMeta(content->group), Qt::ElideRight,
                                 std::max(0, textRight - textLeft));
    painter->drawText(QRect(textLeft, blockTop + nameHeight + s.groupLineGap, textRight - textLeft, metaHeight),
        Qt::AlignLeft | Qt::AlignVCenter, meta);

    if (!button.isEmpty()) {
        const bool busy = m_busy.contains(content->group.id);
        QColor fill = s.accent;
        if (busy)
            fill.setAlphaF(s.joinDisabledOpacity);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(QRectF(button), s.joinHeight / 2.0, s.joinHeight / 2.0);
        if (busy) {
            // A small white arc in place of the label.
            const qreal edge = s.joinHeight * 0.45;
            const QRectF arc(button.center().x() - edge / 2 + 0.5, button.center().y() - edge / 2 + 0.5, edge, edge);
            painter->setPen(QPen(s.rowBackground, 2, Qt::SolidLine, Qt::RoundCap));
            painter->setBrush(Qt::NoBrush);
            // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock: this
            // one starts at the top, runs 270 degrees and leaves the upper right quarter open.
            painter->drawArc(arc, 90 * 16, 270 * 16);
        } else {
            painter->setFont(s.joinText.font);
            painter->setPen(s.joinText.color);
            // The label can be dereferenced here, since a button rectangle that is not empty
            // exists only when joinLabel() gave one.
            painter->drawText(button, Qt::AlignCenter, *joinLabel(*content));
        }
    }
    painter->restore();
}

bool MineChatGroupTile::editorEvent(
    QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
        return false;
    const std::optional<MineChatGroupTileContent> content = contentOf(index);
    if (!content)
        return false;
    const QRect button = joinButtonRect(option.rect, *content);
    if (!button.isEmpty() && button.contains(mouse->position().toPoint())) {
        // A click on a busy button is swallowed: no second join is signalled, and no row click
        // either.
        if (!m_busy.contains(content->group.id))
            Q_EMIT joinClicked(content->group.id);
    } else {
        Q_EMIT rowClicked(content->group.id);
    }
    return true;
}
