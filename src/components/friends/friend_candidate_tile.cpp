/*
 * Paints friend candidates as cards in an item view and computes the rectangles that painting and
 * click handling share. paint() takes the avatar URL from the index's FriendCandidate and the
 * texts from the model's roles. Of the static text helpers it calls only initialOf(), so whoever
 * fills the roles applies the others. cardRect() insets the row, buttonRect() builds on the card,
 * and infoRect() on both, so a change to the card moves everything.
 */
#include "components/friends/friend_candidate_tile.h"

#include "api/im/friend_candidate.h"
#include "components/friends/friend_candidate_tile_style.h"
#include "platform/images/image_loader.h"
#include "stores/paging/paged_list_model.h"
#include "utils/text.h"

#include <QAbstractItemView>
#include <QPainter>

#include <algorithm>
#include <cmath>

FriendCandidateTile::FriendCandidateTile(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void FriendCandidateTile::setImageLoader(ImageLoader *loader, QAbstractItemView *view)
{
    // An item view draws its rows on its viewport, so that is the widget to repaint, not the view
    // itself.
    m_avatars.bind(loader, view ? view->viewport() : nullptr);
}

int FriendCandidateTile::buttonWidth(qreal textScale)
{
    const FriendCandidateTileStyle &s = FriendCandidateTileStyle::standard();
    // Scale 1 gives 12 * 4 + 24 = 72, just the minimum; scale 2 gives 120; from scale 4.5 on the
    // result stays at the maximum of 240.
    const int scaled = int(std::lround(12 * textScale * 4 + 24));
    return std::clamp(scaled, s.buttonMinWidth, s.buttonMaxWidth);
}

QString FriendCandidateTile::nameOf(const QString &displayName)
{
    const QString trimmed = Text::trim(displayName);
    return trimmed.isEmpty() ? QStringLiteral("CoBo 用户") : trimmed;
}

QString FriendCandidateTile::secondLineOf(const FriendCandidate &candidate, const std::optional<QString> &subtitle,
    const std::optional<QString> &contactName, const std::optional<QString> &maskedPhone)
{
    // The presence of a masked phone alone selects this wording: without a contact name the line
    // is just the prefix.
    if (maskedPhone)
        return QStringLiteral("通讯录：") + (contactName ? *contactName : QString());
    // Presence is tested, not content, so a subtitle that is set but empty still wins over the
    // label.
    if (subtitle)
        return *subtitle;
    if (!candidate.recommendationLabel.isEmpty())
        return candidate.recommendationLabel;
    return QStringLiteral("CoBo号 ") + candidate.platformId();
}

QString FriendCandidateTile::shownState(const QString &state, bool contactMode)
{
    if (contactMode && state == QLatin1String("incoming_pending"))
        return QStringLiteral("incoming_view");
    return state;
}

QString FriendCandidateTile::initialOf(const QString &name)
{
    return PaintedAvatars::initialOf(name, QStringLiteral("C"));
}

QRect FriendCandidateTile::cardRect(const QRect &row)
{
    const FriendCandidateTileStyle &s = FriendCandidateTileStyle::standard();
    // The whole gap comes off the bottom. A row of 360 by 72 at the origin gives a card at x 16,
    // 328 wide and 64 high.
    return QRect(row.left() + s.sideInset, row.top(), row.width() - 2 * s.sideInset, row.height() - s.gap);
}

QRect FriendCandidateTile::buttonRect(const QRect &row)
{
    const FriendCandidateTileStyle &s = FriendCandidateTileStyle::standard();
    const QRect card = cardRect(row);
    const int width = buttonWidth();
    // QRect::right() is the last pixel inside, hence the + 1. For a card from x 16 to 343 the 72
    // px button starts at 343 - 12 - 72 + 1 = 260 and leaves 12 px free behind it.
    return QRect(card.right() - s.padding - width + 1, card.center().y() - s.buttonHeight / 2 + 1, width, s.buttonHeight);
}

QRect FriendCandidateTile::infoRect(const QRect &row)
{
    const FriendCandidateTileStyle &s = FriendCandidateTileStyle::standard();
    const QRect card = cardRect(row);
    const QRect button = buttonRect(row);
    // Ends one buttonGap before the button: with the card at 16 and the button at 260 the width is
    // 260 - 8 - 16 = 236.
    return QRect(card.left(), card.top(), button.left() - s.buttonGap - card.left(), card.height());
}

QSize FriendCandidateTile::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const FriendCandidateTileStyle &s = FriendCandidateTileStyle::standard();
    const int texts = QFontMetrics(s.name.font).height() + s.lineGap + QFontMetrics(s.secondLine.font).height();
    // The 40 px avatar and two paddings of 12 already make 64, above the minimum of 60; larger
    // fonts raise it further. The gap is added to the row here and taken off again by cardRect().
    const int height = std::max(s.minHeight, std::max(s.avatarSize, texts) + 2 * s.padding);
    return QSize(option.rect.width(), height + s.gap);
}

void FriendCandidateTile::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const FriendCandidate *candidate = PagedListModel::itemOf<FriendCandidate>(index);
    if (!candidate)
        return;
    const FriendCandidateTileStyle &s = FriendCandidateTileStyle::standard();
    const QRect card = cardRect(option.rect);
    // The view paints its other rows with the same painter, so the pen, brush, font and hint
    // changed below must be undone. A new early return after this point would need its own
    // restore().
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(s.border, 1));
    painter->setBrush(s.card);
    // Half a pixel inwards centres the 1 px border on whole pixels, which keeps it sharp and
    // inside the card.
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), s.radius, s.radius);

    const QString name = index.data(NameRole).toString();
    // center() rounds down in a card of even height; the + 1 makes up for it.
    const QRect avatar(card.left() + s.padding, card.center().y() - s.avatarSize / 2 + 1, s.avatarSize, s.avatarSize);
    // Asked for at twice the drawn size, 80 px for a 40 px avatar, so it has detail to spare on
    // high-density screens.
    const QImage picture = m_avatars.picture(candidate->avatarUrl, avatar.size() * 2);
    PaintedAvatars::paint(painter, avatar, picture, initialOf(name), s.avatarGround, s.avatarInitial, s.name.font);

    const QRect button = buttonRect(option.rect);
    const int left = avatar.right() + 1 + s.textGap;
    const int width = button.left() - s.buttonGap - left;
    const QFontMetrics nameMetrics(s.name.font);
    const QFontMetrics lineMetrics(s.secondLine.font);
    const int block = nameMetrics.height() + s.lineGap + lineMetrics.height();
    const int top = card.center().y() - block / 2 + 1;
    painter->setFont(s.name.font);
    painter->setPen(s.name.color);
    painter->drawText(QRect(left, top, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        nameMetrics.elidedText(name, Qt::ElideRight, width));
    const QRect line(left, top + nameMetrics.height() + s.lineGap, width, lineMetrics.height());
    const QString trailing = index.data(TrailingRole).toString();
    int lineWidth = width;
    painter->setFont(s.secondLine.font);
    painter->setPen(s.secondLine.color);
    if (!trailing.isEmpty()) {
        // The trailing text gets at most half the line and loses its start, not its end, when cut.
        // With a width of 200 and 80 px of trailing text, 200 - 80 - 8 = 112 px remain for the
        // second line.
        const int trailingWidth = std::min(lineMetrics.horizontalAdvance(trailing), width / 2);
        painter->drawText(line, Qt::AlignRight | Qt::AlignVCenter,
            lineMetrics.elidedText(trailing, Qt::ElideLeft, trailingWidth));
        lineWidth = width - trailingWidth - s.buttonGap;
    }
    painter->drawText(QRect(line.left(), line.top(), lineWidth, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
        lineMetrics.elidedText(index.data(SecondLineRole).toString(), Qt::ElideRight, lineWidth));

    const bool enabled = index.data(ButtonEnabledRole).toBool();
    painter->setPen(Qt::NoPen);
    painter->setBrush(enabled ? s.button : s.buttonDisabled);
    painter->drawRoundedRect(QRectF(button), button.height() / 2.0, button.height() / 2.0);
    painter->setPen(s.buttonText);
    painter->setFont(s.buttonLabel.font);
    painter->drawText(button, Qt::AlignCenter, index.data(ButtonLabelRole).toString());
    painter->restore();
}
