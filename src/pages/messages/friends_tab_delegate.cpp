/*
 * Draws each model row by its kind and answers which part of a row a point falls on. sizeHint,
 * paint and hitAt each look the row up again by its index, so the delegate holds no row data and
 * needs the model to outlive its use. The avatar tile and the retry button have their rectangles
 * computed in one place each, shared by painting and hit testing. Widths are kept clear of the
 * strip where the letter rail lies over the list.
 */
#include "pages/messages/friends_tab_delegate.h"

#include "components/common/nuvo_icons.h"
#include "pages/messages/friends_tab_model.h"
#include "pages/messages/friends_tab_style.h"
#include "platform/images/image_loader.h"
#include "stores/messages/user_display_name_context.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qint64 kFriendsBadgeLimit = 100;

// Fills through a path, which leaves the painter's pen and brush as they were.
void fillRounded(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

} // namespace

FriendsTabDelegate::FriendsTabDelegate(FriendsTabModel *model, QWidget *view, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_view(view)
{
}

void FriendsTabDelegate::setImageLoader(ImageLoader *loader)
{
    // Binds the avatars to the widget the rows are drawn on, along with the loader.
    m_avatars.bind(loader, m_view);
}

// An unknown count and a count of 0 or less both give an empty text, which paintShortcut takes as
// no badge. 99 reads "99", while 100 already reads "99+".
QString FriendsTabDelegate::badgeText(std::optional<qint64> count)
{
    if (!count || *count <= 0)
        return QString();
    return *count >= kFriendsBadgeLimit ? QStringLiteral("99+") : QString::number(*count);
}

// The height depends on the row's kind alone and the width is passed through, so rows of one kind
// are equally high.
QSize FriendsTabDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const FriendsTabStyle &s = FriendsTabStyle::standard();
    const int width = option.rect.width();
    switch (m_model->rowAt(index.row()).kind) {
    case FriendsTabRow::Kind::shortcut:
        return { width, s.cardHeight };
    case FriendsTabRow::Kind::friendRow:
        return { width, s.rowHeight };
    case FriendsTabRow::Kind::header:
        return { width, s.headerHeight };
    case FriendsTabRow::Kind::loading:
        return { width, s.loadingRowHeight };
    case FriendsTabRow::Kind::failed:
    case FriendsTabRow::Kind::noFriends:
    case FriendsTabRow::Kind::noMatches:
        return { width, s.emptyHeight };
    case FriendsTabRow::Kind::bottomSpace:
        break;
    }
    return { width, s.bottomSpace };
}

// Centred vertically on the row and used for the card icon, the avatar and the loading square
// alike. Changing it moves the clickable avatar area too.
QRect FriendsTabDelegate::tileRect(const QRect &rowRect) const
{
    const FriendsTabStyle &s = FriendsTabStyle::standard();
    return { rowRect.left() + s.rowPaddingH, rowRect.center().y() - s.tileSize / 2, s.tileSize, s.tileSize };
}

// Sized from the label in the title font, so paintState must draw the same text in the same font
// for the button to fit. It starts two row gaps below the row's centre.
QRect FriendsTabDelegate::retryRect(const QRect &rowRect) const
{
    const FriendsTabStyle &s = FriendsTabStyle::standard();
    const QFontMetrics metrics(s.title.font);
    const int width = metrics.horizontalAdvance(QStringLiteral("重新连接")) + 2 * s.rowPaddingH;
    const int height = metrics.height() + s.rowGap;
    return { rowRect.center().x() - width / 2, rowRect.center().y() + s.rowGap * 2, width, height };
}

// rowRect must be the row's current rectangle in the same coordinates as the point, which is what
// visualRect gives the tab. A row number out of range or a point outside the row yields none.
FriendsTabDelegate::Hit FriendsTabDelegate::hitAt(int row, const QRect &rowRect, const QPoint &point) const
{
    if (row < 0 || row >= m_model->rowCount() || !rowRect.contains(point))
        return Hit::none;
    switch (m_model->rowAt(row).kind) {
    case FriendsTabRow::Kind::shortcut:
        return Hit::row;
    case FriendsTabRow::Kind::friendRow:
        return tileRect(rowRect).contains(point) ? Hit::avatar : Hit::row;
    case FriendsTabRow::Kind::failed:
        // In the error state just the button reacts; the text and icon around it do not.
        return retryRect(rowRect).contains(point) ? Hit::retry : Hit::none;
    default:
        return Hit::none;
    }
}

void FriendsTabDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const FriendsTabStyle &s = FriendsTabStyle::standard();
    const QRect rect = option.rect;
    // The view uses one painter for its rows, so fonts, pens and hints set here must not leak into
    // the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const FriendsTabRow &row = m_model->rowAt(index.row());
    // The closing space stays unfilled and shows the background behind the list.
    if (row.kind != FriendsTabRow::Kind::bottomSpace)
        painter->fillRect(rect, s.surface);
    switch (row.kind) {
    case FriendsTabRow::Kind::shortcut:
        paintShortcut(*painter, rect, index.row());
        break;
    case FriendsTabRow::Kind::friendRow:
        paintFriend(*painter, rect, index.row());
        break;
    case FriendsTabRow::Kind::header: {
        // The line sits on the header's top edge and so separates it from the row above.
        painter->fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), s.divider);
        painter->setFont(s.header.font);
        painter->setPen(s.header.color);
        painter->drawText(rect.adjusted(s.rowPaddingH, 0, -s.rowPaddingH, 0), Qt::AlignLeft | Qt::AlignVCenter,
            row.letter);
        break;
    }
    case FriendsTabRow::Kind::loading:
        paintLoading(*painter, rect);
        break;
    case FriendsTabRow::Kind::failed:
    case FriendsTabRow::Kind::noFriends:
    case FriendsTabRow::Kind::noMatches:
        paintState(*painter, rect, index.row());
        break;
    case FriendsTabRow::Kind::bottomSpace:
        break;
    }
    painter->restore();
}

void FriendsTabDelegate::paintShortcut(QPainter &painter, const QRect &rect, int row) const
{
    const FriendsTabStyle &s = FriendsTabStyle::standard();
    const FriendsTabRow &data = m_model->rowAt(row);
    // Any card other than the new friends one gets the group colours and glyph.
    const bool requests = data.cardId == FriendsTabModel::kNewFriendsCard;
    const QRect tile = tileRect(rect);
    fillRounded(painter, tile, s.tileRadius, requests ? s.requestsTile : s.noticesTile);
    const QRectF iconBox(tile.center().x() - s.tileIconSize / 2.0, tile.center().y() - s.tileIconSize / 2.0,
        s.tileIconSize, s.tileIconSize);
    if (requests)
        NuvoIcons::paint(painter, NuvoIconShape::Person, iconBox, s.requestsIcon);
    else
        paintGroupGlyph(painter, iconBox);

    // The badge comes before the title because its width decides how much room the title has.
    const QString badge = badgeText(data.count);
    int right = rect.right() - s.railReserve;
    if (!badge.isEmpty()) {
        painter.setFont(s.badge.font);
        // At least as wide as it is high, so a single digit sits in a circle and longer texts
        // stretch it to a pill.
        const int width = std::max(s.badgeHeight, painter.fontMetrics().horizontalAdvance(badge) + 2 * s.badgePaddingH);
        const QRectF pill(right - width, rect.center().y() - s.badgeHeight / 2.0, width, s.badgeHeight);
        fillRounded(painter, pill, s.badgeHeight / 2.0, s.badgeFill);
        painter.setPen(s.badge.color);
        painter.drawText(pill, Qt::AlignCenter, badge);
        // With the right edge at 340, a pill 30 wide and a gap of 10, the title has to end at 300.
        right -= width + s.rowGap;
    }
    painter.setFont(s.title.font);
    painter.setPen(s.title.color);
    const QRect textRect(tile.right() + s.rowGap, rect.top(), right - tile.right() - s.rowGap, rect.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(data.title, Qt::ElideRight, textRect.width()));
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), s.divider);
}

void FriendsTabDelegate::paintGroupGlyph(QPainter &painter, const QRectF &box) const
{
    // Three small persons, a dot above a bar each, stacked 7 apart in an 18 by 27 box.
    const FriendsTabStyle &s = FriendsTabStyle::standard();
    // The last bar ends at 14 + 7 + 6 = 27 and the indented middle one at 5 + 13 = 18, so the
    // three figures exactly fill the box.
    const QRectF glyph(box.center().x() - 9, box.center().y() - 13.5, 18, 27);
    for (int i = 0; i < 3; ++i) {
        const qreal top = glyph.top() + i * 7;
        const qreal left = glyph.left() + (i == 1 ? 5 : 0);
        painter.setBrush(s.noticesIcon);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(left + 3.5, top, 6, 6));
        fillRounded(painter, QRectF(left, top + 7, 13, 6), 5, s.noticesIcon);
    }
}

void FriendsTabDelegate::paintFriend(QPainter &painter, const QRect &rect, int row) const
{
    const FriendsTabStyle &s = FriendsTabStyle::standard();
    const FriendsTabEntry &entry = m_model->rowAt(row).entry;
    const QRect tile = tileRect(rect);
    // Asks for twice the tile's size and scales the picture down into the tile when drawing.
    const QImage avatar = m_avatars.picture(entry.friendSummary.avatarUrl, tile.size() * 2);
    // A null image means there is no picture to draw at the moment, so a person icon on a filled
    // tile stands in.
    if (avatar.isNull()) {
        fillRounded(painter, tile, s.tileRadius, s.avatarPlaceholder);
        NuvoIcons::paint(painter, NuvoIconShape::Person, QRectF(tile).adjusted(9, 9, -9, -9), s.accent);
    } else {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(tile), s.tileRadius, s.tileRadius);
        // The rounded clip must be undone before the name is drawn, or the text outside the tile
        // would be cut away.
        painter.save();
        painter.setClipPath(clip);
        painter.drawImage(QRectF(tile), avatar);
        painter.restore();
    }
    UserDisplayNameArgs person;
    person.userId = entry.friendSummary.userId;
    person.imUserId = entry.friendSummary.imUserId;
    // The name lookup needs a living widget; once the view is gone the entry's own name is used.
    // The painted name can therefore differ from the title the model reports.
    const QString name = m_view ? UserDisplayNameContext::userName(m_view, entry.displayName, person) : entry.displayName;
    painter.setFont(s.title.font);
    painter.setPen(s.title.color);
    // Ends railReserve before the right edge, so a long name is elided before it reaches the
    // letter rail.
    const QRect textRect(tile.right() + s.rowGap, rect.top(), rect.right() - tile.right() - s.rowGap - s.railReserve,
        rect.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(name, Qt::ElideRight, textRect.width()));
}

void FriendsTabDelegate::paintLoading(QPainter &painter, const QRect &rect) const
{
    const FriendsTabStyle &s = FriendsTabStyle::standard();
    const QRect square = tileRect(rect);
    fillRounded(painter, square, s.loadingSquareRadius, s.placeholderBar);
    const int left = square.right() + s.rowGap;
    // The room between the square and the right padding. With 200 left, the upper bar is 84 wide
    // and the lower one 148.
    const int remaining = rect.right() - s.rowPaddingH - left;
    fillRounded(painter, QRectF(left, square.top() + 5, remaining * 0.42, 14), 4, s.placeholderBar);
    fillRounded(painter, QRectF(left, square.top() + 22, remaining * 0.74, 12), 4, s.placeholderBar);
}

// Shared by the error and the two empty states, which differ in icon, title colour and what
// follows the title: a button after an error, a line of advice otherwise.
void FriendsTabDelegate::paintState(QPainter &painter, const QRect &rect, int row) const
{
    const FriendsTabStyle &s = FriendsTabStyle::standard();
    const FriendsTabRow &data = m_model->rowAt(row);
    const QRectF icon(rect.center().x() - s.emptyIconSize / 2.0, rect.top() + s.rowGap * 2, s.emptyIconSize,
        s.emptyIconSize);
    const bool failed = data.kind == FriendsTabRow::Kind::failed;
    NuvoIcons::paint(painter, failed ? NuvoIconShape::Warning
            : data.kind == FriendsTabRow::Kind::noFriends ? NuvoIconShape::People
                                                           : NuvoIconShape::Search,
        icon, s.muted);
    const int textTop = int(icon.bottom()) + s.rowGap;
    painter.setFont(s.emptyTitle.font);
    painter.setPen(failed ? s.emptyBody.color : s.emptyTitle.color);
    // The height is that of the title font, so the font has to be set before this.
    const QRect titleRect(rect.left() + s.rowPaddingH, textTop, rect.width() - 2 * s.rowPaddingH,
        painter.fontMetrics().height());
    painter.drawText(titleRect, Qt::AlignCenter, data.title);
    if (failed) {
        const QRect button = retryRect(rect);
        painter.setPen(QPen(s.accent, 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel inwards keeps the one pixel outline inside the button's rectangle.
        painter.drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), button.height() / 2.0,
            button.height() / 2.0);
        painter.setFont(s.title.font);
        painter.setPen(s.accent);
        painter.drawText(button, Qt::AlignCenter, QStringLiteral("重新连接"));
        // The button takes the place of the body text.
        return;
    }
    const QString body = data.kind == FriendsTabRow::Kind::noFriends
        ? QStringLiteral("通过搜索用户或接受好友申请后，可在这里查看好友。")
        : QStringLiteral("可按昵称或拼音首字母搜索。");
    painter.setFont(s.emptyBody.font);
    painter.setPen(s.emptyBody.color);
    painter.drawText(QRect(titleRect.left(), titleRect.bottom() + s.searchPaddingV, titleRect.width(),
                         rect.bottom() - titleRect.bottom()),
        Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, body);
}
