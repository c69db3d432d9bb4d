/*
 * Draws the managers list so that neighbouring rows join into one rounded card per section.
 * sizeHint() gives each row its height by kind, managerCardRect() cuts the card slice out of the
 * row, and paint() fills that slice before adding text and buttons. Which actions a row offers
 * comes from managerActionsOf(), and buttons() turns them into rectangles. paint() uses those same
 * rectangles, so other code asking buttons() with the same row and rectangle gets the painted
 * positions. The heights and the drawing must be changed together, because both rest on the same
 * gaps and the same expiry test. The busy flag only dims buttons and leaves the geometry alone.
 */
#include "components/mine/creator_manager_delegate.h"

#include "components/mine/creator_manager_style.h"
#include "components/mine/mine_style.h"
#include "stores/paging/paged_list_model.h"
#include "utils/text.h"

#include <QPainter>
#include <QPainterPath>

namespace {

using RowKind = CreatorManagerRow::Kind;

// Accept and Invite are drawn as brand-filled pills; the remaining actions get an outline in
// paintManagerButton().
bool isFilledAction(CreatorManagerAction action)
{
    return action == CreatorManagerAction::Accept || action == CreatorManagerAction::Invite;
}

// The card a row sits in: inset from the page's sides, a gap above a section's header, rounded at its ends.
QRect managerCardRect(const CreatorManagerRow &row, const QRect &rect)
{
    const CreatorManagerStyle &style = CreatorManagerStyle::standard();
    // The gap removed here is the sectionGap that sizeHint() adds for the same two kinds, so both
    // places must name the same kinds. With the standard sizes a header row is 76 high and its
    // card is the lower 60.
    QRect card = rect.adjusted(style.pageInset, 0, -style.pageInset, 0);
    if (row.kind == RowKind::Section || row.kind == RowKind::Notice)
        card.setTop(card.top() + style.sectionGap);
    return card;
}

// Fills one row's slice of the card. All corners are rounded first, then plain strips cover the
// corners that touch a neighbouring row: the top ones unless this is a Section, the bottom ones
// unless the row is marked last.
void paintManagerCard(QPainter *painter, const CreatorManagerRow &row, const QRect &card)
{
    const MineStyle &mine = MineStyle::standard();
    const bool top = row.kind == RowKind::Section;
    const qreal radius = mine.cardRadius;
    QPainterPath path;
    // The strips overlap the rounded rectangle, and the default odd-even rule would leave holes
    // where they do.
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(card), radius, radius);
    if (!top)
        path.addRect(QRectF(card.left(), card.top(), card.width(), radius));
    // QRect::bottom() is top + height - 1, so the strip is one unit taller than the radius to
    // reach the card's true lower edge.
    if (!row.last)
        path.addRect(QRectF(card.left(), card.bottom() - radius, card.width(), radius + 1));
    painter->fillPath(path.simplified(), mine.surface);
}

// Draws one pill with its centred label. The opacity belongs to the shared painter and is set back
// to 1.0 at the end, otherwise a section's divider, drawn after its buttons, would fade as well.
void paintManagerButton(QPainter *painter, CreatorManagerAction action, const QRect &button, bool enabled)
{
    const MineStyle &mine = MineStyle::standard();
    const CreatorManagerStyle &style = CreatorManagerStyle::standard();
    const qreal radius = button.height() / 2.0;
    painter->setOpacity(enabled ? 1.0 : 0.45);
    if (isFilledAction(action)) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(mine.brand);
        painter->drawRoundedRect(QRectF(button), radius, radius);
        painter->setPen(mine.surface);
    } else {
        // Remove and Exit use the danger colour for outline and label; the other outlined actions
        // get a hairline and ink text.
        const bool danger = action == CreatorManagerAction::Remove || action == CreatorManagerAction::Exit;
        painter->setPen(QPen(danger ? mine.danger : mine.hairline, 1));
        painter->setBrush(Qt::NoBrush);
        // A pen is centred on its path, so moving each side in by half of the 1 wide stroke keeps
        // the outline within the button.
        painter->drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        painter->setPen(danger ? mine.danger : mine.ink);
    }
    painter->setFont(style.actionFont);
    painter->drawText(button, Qt::AlignCenter, CreatorManagerDelegate::actionLabel(action));
    painter->setOpacity(1.0);
}

// Lists a row's actions from left to right, or nothing for kinds without buttons. An owned tile
// offers Withdraw while pending and Remove otherwise. On a tile that is not owned, pending gives
// Decline and Accept, active gives ContentManagement and Exit.
QList<CreatorManagerAction> managerActionsOf(const CreatorManagerRow &row)
{
    // The invite flag decides whether the button exists; inviteEnabled is a separate flag that
    // paint() uses to dim it.
    if (row.kind == RowKind::Section)
        return row.invite ? QList<CreatorManagerAction> { CreatorManagerAction::Invite } : QList<CreatorManagerAction> {};
    if (row.kind != RowKind::Tile)
        return {};
    const CreatorManagerDelegation &delegation = row.delegation;
    if (row.owned)
        return { delegation.isPending() ? CreatorManagerAction::Withdraw : CreatorManagerAction::Remove };
    if (delegation.isPending())
        return { CreatorManagerAction::Decline, CreatorManagerAction::Accept };
    if (delegation.isActive())
        return { CreatorManagerAction::ContentManagement, CreatorManagerAction::Exit };
    return {};
}

} // namespace

CreatorManagerDelegate::CreatorManagerDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// buttons() measures this text, so a longer label widens its button and pushes those on its left
// further left.
QString CreatorManagerDelegate::actionLabel(CreatorManagerAction action)
{
    switch (action) {
    case CreatorManagerAction::Invite:
        return QStringLiteral("+ 邀请管理员");
    case CreatorManagerAction::Withdraw:
        return QStringLiteral("撤回");
    case CreatorManagerAction::Remove:
        return QStringLiteral("移除");
    case CreatorManagerAction::Accept:
        return QStringLiteral("接受");
    case CreatorManagerAction::Decline:
        return QStringLiteral("拒绝");
    case CreatorManagerAction::Exit:
        return QStringLiteral("退出管理");
    case CreatorManagerAction::ContentManagement:
        return QStringLiteral("内容管理");
    }
    return {};
}

QString CreatorManagerDelegate::nameOf(const CreatorManagerRow &row)
{
    return row.owned ? row.delegation.managerNickname : row.delegation.creatorName;
}

QString CreatorManagerDelegate::initialOf(const QString &name)
{
    const QString initial = Text::avatarInitial(name);
    return initial.isEmpty() ? QStringLiteral("管") : initial;
}

// sizeHint() and paint() both test this result for emptiness, so the taller tile and its third
// line of text appear together.
QString CreatorManagerDelegate::expiryLabel(const CreatorManagerDelegation &delegation)
{
    if (!delegation.isPending() || !delegation.expiresAt)
        return {};
    return QStringLiteral("到期：") + delegation.expiresAt->toLocalDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Places the actions from the card's right padding inwards, last action first, and prepends each
// so the result is in display order. The first entry is therefore the leftmost button, which
// paint() takes as the limit for its text. The rectangle passed in must be the whole row, since
// the card is derived here.
QList<QPair<CreatorManagerAction, QRect>> CreatorManagerDelegate::buttons(const CreatorManagerRow &row, const QRect &rect)
{
    const CreatorManagerStyle &style = CreatorManagerStyle::standard();
    const QRect card = managerCardRect(row, rect);
    QList<QPair<CreatorManagerAction, QRect>> placed;
    // This is an exclusive edge, hence the + 1. For a row 360 wide at x 0 the card ends at 343, so
    // the edge is 343 - 14 + 1 = 330 and a 68 wide button covers 262 to 329.
    int right = card.right() - style.cardInset + 1;
    const QList<CreatorManagerAction> actions = managerActionsOf(row);
    for (auto it = actions.crbegin(); it != actions.crend(); ++it) {
        QSize size = style.actionButton;
        // Adds 12 on each side of the label. A 50 wide text gives 74, while a 40 wide one gives 64
        // and falls back to the style's 68.
        const int textWidth = QFontMetrics(style.actionFont).horizontalAdvance(actionLabel(*it)) + 24;
        size.setWidth(std::max(size.width(), textWidth));
        const QRect button(right - size.width(), card.center().y() - size.height() / 2, size.width(), size.height());
        placed.prepend({ *it, button });
        // A button starting at 262 leaves 254 as the edge for the next one to its left.
        right = button.left() - style.buttonGap;
    }
    return placed;
}

// An index without a row gets zero height, matching paint(), which draws nothing for it. The width
// is passed through from the option.
QSize CreatorManagerDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CreatorManagerStyle &style = CreatorManagerStyle::standard();
    const CreatorManagerRow *row = PagedListModel::itemOf<CreatorManagerRow>(index);
    if (!row)
        return QSize(option.rect.width(), 0);
    int height = style.tileHeight;
    switch (row->kind) {
    case RowKind::Notice:
        // The row includes the gap that managerCardRect() cuts off again: 84 + 16 = 100 for a
        // notice.
        height = style.noticeHeight + style.sectionGap;
        break;
    case RowKind::QuotaFull:
        height = style.quotaHeight;
        break;
    case RowKind::Section:
        height = style.headerHeight + style.sectionGap;
        break;
    case RowKind::Empty:
        height = style.emptyHeight;
        break;
    case RowKind::Tile:
        height = expiryLabel(row->delegation).isEmpty() ? style.tileHeight : style.tileWithExpiryHeight;
        break;
    }
    return QSize(option.rect.width(), height);
}

// Notice and QuotaFull rows are drawn directly on the page, while the other kinds start from the
// shared card slice. The base class is not called, so selection and focus get no drawing here.
// Painter changes stay between save() and restore() and do not reach the next row.
void CreatorManagerDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CreatorManagerRow *row = PagedListModel::itemOf<CreatorManagerRow>(index);
    if (!row)
        return;
    const MineStyle &mine = MineStyle::standard();
    const CreatorManagerStyle &style = CreatorManagerStyle::standard();
    const QRect card = managerCardRect(*row, option.rect);
    const QRect inner = card.adjusted(style.cardInset, 0, -style.cardInset, 0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    const QFontMetrics title(style.titleFont);
    const QFontMetrics small(style.subtitleFont);

    if (row->kind == RowKind::Notice) {
        QColor ground = mine.brand;
        ground.setAlphaF(float(mine.noticeTint));
        painter->setPen(Qt::NoPen);
        painter->setBrush(ground);
        painter->drawRoundedRect(QRectF(card), mine.settings.noticeRadius, mine.settings.noticeRadius);
        const int icon = mine.settings.noticeIconSize;
        const QRect mark(inner.left(), card.top() + mine.settings.noticePadding, icon, icon);
        painter->setPen(QPen(mine.brand, 1.6));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(QRectF(mark).adjusted(1, 1, -1, -1));
        painter->drawText(mark, Qt::AlignCenter, QStringLiteral("i"));
        // The mark's extent and the gap are taken off the width as well as added to the left, so
        // the text stays within the card's inset.
        const QRect text(mark.right() + mine.settings.noticeGap, mark.top(), inner.right() - mark.right() - mine.settings.noticeGap,
            card.height() - 2 * mine.settings.noticePadding);
        painter->setFont(style.subtitleFont);
        painter->setPen(mine.brand);
        // Title and subtitle form one string, so the subtitle moves down when the title wraps.
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, row->title + u'\n' + row->subtitle);
    } else if (row->kind == RowKind::QuotaFull) {
        painter->setFont(style.subtitleFont);
        painter->setPen(mine.danger);
        painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, row->title);
    } else {
        paintManagerCard(painter, *row, card);
        if (row->kind == RowKind::Section) {
            const QList<QPair<CreatorManagerAction, QRect>> placed = buttons(*row, option.rect);
            // The text ends a gap before the leftmost button, or at the inner edge when the row
            // has none.
            const int textRight = placed.isEmpty() ? inner.right() : placed.first().second.left() - style.gap;
            const int texts = textRight - inner.left();
            // Title and optional subtitle are centred as one block. With line heights of 20 and 16
            // the block is 38, so the title starts 19 above the card's centre.
            const int block = title.height() + (row->subtitle.isEmpty() ? 0 : small.height() + 2);
            const int top = card.center().y() - block / 2;
            painter->setFont(style.titleFont);
            painter->setPen(mine.ink);
            painter->drawText(QRect(inner.left(), top, texts, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
                title.elidedText(row->title, Qt::ElideRight, texts));
            if (!row->subtitle.isEmpty()) {
                painter->setFont(style.subtitleFont);
                painter->setPen(mine.muted);
                painter->drawText(QRect(inner.left(), top + title.height() + 2, texts, small.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, small.elidedText(row->subtitle, Qt::ElideRight, texts));
            }
            for (const auto &[action, rect] : placed)
                paintManagerButton(painter, action, rect, row->inviteEnabled && !m_busy);
            painter->setPen(QPen(mine.hairline, 1));
            // The header's divider spans the whole card and lies on its last pixel row, where the
            // first row below joins.
            painter->drawLine(card.left(), card.bottom(), card.right(), card.bottom());
        } else if (row->kind == RowKind::Empty) {
            painter->setFont(style.subtitleFont);
            painter->setPen(mine.muted);
            painter->drawText(inner, Qt::AlignCenter | Qt::TextWrapAnywhere, row->title);
        } else {
            const QString name = nameOf(*row);
            const QRect avatar(inner.left(), card.center().y() - style.avatarSize / 2, style.avatarSize, style.avatarSize);
            painter->setPen(Qt::NoPen);
            painter->setBrush(mine.account.avatarGround);
            painter->drawEllipse(avatar);
            painter->setPen(mine.brand);
            // This font stays current for the name below, which is elided with the metrics of the
            // same font.
            painter->setFont(style.titleFont);
            painter->drawText(avatar, Qt::AlignCenter, initialOf(name));

            const QList<QPair<CreatorManagerAction, QRect>> placed = buttons(*row, option.rect);
            const int left = avatar.right() + style.gap;
            const int right = placed.isEmpty() ? inner.right() : placed.first().second.left() - style.gap;
            const QString expiry = expiryLabel(row->delegation);
            // Name, badge and optional expiry are centred as one block, and the steps of y below
            // repeat these spacings. With line heights of 20 and 16 it takes 44 without an expiry
            // and 62 with one, inside tiles of 72 and 84.
            const int block = title.height() + 4 + style.badgeHeight + (expiry.isEmpty() ? 0 : small.height() + 2);
            int y = card.center().y() - block / 2;
            painter->setPen(mine.ink);
            painter->drawText(QRect(left, y, right - left, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
                title.elidedText(name, Qt::ElideRight, right - left));
            y += title.height() + 4;
            const QString badge = row->delegation.isPending() ? QStringLiteral("等待接受") : QStringLiteral("已生效");
            const QColor tone = row->delegation.isPending() ? mine.muted : mine.brand;
            const int badgeWidth = QFontMetrics(style.badgeFont).horizontalAdvance(badge) + 2 * style.badgePadding;
            // One tone serves both parts of the badge: as it is for the text, and with its alpha
            // replaced for the pill behind it.
            QColor tint = tone;
            tint.setAlphaF(float(mine.settings.badgeTint));
            painter->setPen(Qt::NoPen);
            painter->setBrush(tint);
            const QRect badgeRect(left, y, badgeWidth, style.badgeHeight);
            painter->drawRoundedRect(QRectF(badgeRect), style.badgeHeight / 2.0, style.badgeHeight / 2.0);
            painter->setPen(tone);
            painter->setFont(style.badgeFont);
            painter->drawText(badgeRect, Qt::AlignCenter, badge);
            if (!expiry.isEmpty()) {
                y += style.badgeHeight + 2;
                painter->setFont(style.subtitleFont);
                painter->setPen(mine.muted);
                painter->drawText(QRect(left, y, right - left, small.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    small.elidedText(expiry, Qt::ElideRight, right - left));
            }
            for (const auto &[action, rect] : placed)
                paintManagerButton(painter, action, rect, !m_busy);
            // The last tile closes the card and needs no divider. The others start theirs at the
            // text column, leaving the space under the avatar clear.
            if (!row->last) {
                painter->setPen(QPen(mine.hairline, 1));
                painter->drawLine(left, card.bottom(), card.right(), card.bottom());
            }
        }
    }
    painter->restore();
}
