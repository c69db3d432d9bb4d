/*
 * Paints friend request rows and works out which action a point in a row belongs to. paint and
 * hitAt take their button rectangles from the same two functions, so what is drawn and what reacts
 * stay aligned; a layout change belongs in those functions. sizeHint decides between narrow and
 * wide from the view's width, while painting and hit testing use the row's width, so the two
 * widths have to agree. The busy set replaces a row's buttons with a spinner and also switches off
 * its hits.
 */
#include "pages/messages/friend_request_delegate.h"

#include "api/im/friend_request_summary.h"
#include "pages/messages/friend_request_style.h"
#include "platform/images/image_loader.h"
#include "stores/messages/user_display_name_context.h"
#include "stores/messages/user_display_names.h"
#include "stores/paging/paged_list_model.h"
#include "utils/text.h"
#include "viewmodels/friends/new_friends_view_model.h"

#include <QPainter>

namespace {

// The identity block of a row: the top of a narrow row, all but the action of a wide one.
int identityHeight()
{
    // With the standard style this is 48 + 2 * 12 = 72 px.
    const FriendRequestStyle &s = FriendRequestStyle::standard();
    return s.avatarSize + 2 * s.paddingV;
}

} // namespace

FriendRequestDelegate::FriendRequestDelegate(bool outgoing, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_outgoing(outgoing)
{
}

// View and image loader may be set in either order, since each setter binds the avatars again with
// the other's current value, which can still be null.
void FriendRequestDelegate::setView(QWidget *view)
{
    m_view = view;
    m_avatars.bind(m_loader, view);
}

void FriendRequestDelegate::setImageLoader(ImageLoader *loader)
{
    m_loader = loader;
    m_avatars.bind(loader, m_view);
}

// Replaces the whole set and does not repaint, so the caller has to update the view for spinners
// to appear or go.
void FriendRequestDelegate::setBusy(QSet<qint64> busy)
{
    m_busy = std::move(busy);
}

bool FriendRequestDelegate::narrow(int width)
{
    // The limit itself counts as wide: 240 px keeps the action beside the identity, 239 px moves
    // it below.
    return width < FriendRequestStyle::standard().narrowWidth;
}

QString FriendRequestDelegate::initialOf(const QString &name)
{
    return PaintedAvatars::initialOf(name, QStringLiteral("友"));
}

QString FriendRequestDelegate::nameOf(const FriendRequestSummary &request) const
{
    UserDisplayNameArgs person;
    person.userId = NewFriendsViewModel::counterpartId(request, m_outgoing);
    // Remarks are resolved through the view's scope, so before setView, or after the view is
    // destroyed, the plain nickname is used.
    return m_view ? UserDisplayNameContext::userName(m_view, request.counterpartNickname, person)
                  : request.counterpartNickname;
}

// QRect::right() is the last pixel inside the rectangle, hence the + 1. A 400 px row at (0, 0)
// gives x = 399 - 16 - 60 + 1 = 324 and y = 36 - 15 = 21. In a 200 px row the centre moves to 72 +
// 15 = 87, so the button starts at y = 72, directly under the identity block.
QRect FriendRequestDelegate::primaryButton(const QRect &row)
{
    const FriendRequestStyle &s = FriendRequestStyle::standard();
    const int centre = narrow(row.width()) ? row.top() + identityHeight() + s.button.height() / 2
                                           : row.top() + identityHeight() / 2;
    return QRect(row.right() - s.paddingH - s.button.width() + 1, centre - s.button.height() / 2, s.button.width(),
        s.button.height());
}

// Shifted left by one button and the gap, 60 + 8 = 68 px, so 324 becomes 256 in a 400 px row.
QRect FriendRequestDelegate::secondaryButton(const QRect &row)
{
    const QRect primary = primaryButton(row);
    return primary.translated(-primary.width() - FriendRequestStyle::standard().actionGap, 0);
}

QSize FriendRequestDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const FriendRequestStyle &s = FriendRequestStyle::standard();
    const int width = m_view ? m_view->width() : option.rect.width();
    // A wide row is 72 px high; a narrow one is 72 + 30 + 8 = 110 px, with the last 8 px left free
    // below the button.
    const int height = narrow(width) ? identityHeight() + s.button.height() + s.stackGap : identityHeight();
    return QSize(width, height);
}

FriendRequestDelegate::Hit FriendRequestDelegate::hitAt(
    const QRect &row, const QPoint &point, const FriendRequestSummary &request) const
{
    // Finished and busy requests have no buttons on screen, so their rectangles must not react
    // either. This also keeps a running action from being started again by a click.
    if (!request.isPending() || m_busy.contains(request.id))
        return Hit::none;
    if (primaryButton(row).contains(point))
        return m_outgoing ? Hit::withdraw : Hit::accept;
    if (!m_outgoing && secondaryButton(row).contains(point))
        return Hit::reject;
    return Hit::none;
}

void FriendRequestDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Tested before painter->save(), so the early return leaves no unmatched save on the painter
    // shared by the rows.
    const FriendRequestSummary *request = PagedListModel::itemOf<FriendRequestSummary>(index);
    if (!request)
        return;
    const FriendRequestStyle &s = FriendRequestStyle::standard();
    const QRect row = option.rect;
    const bool stacked = narrow(row.width());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(row, s.surface);
    painter->setPen(QPen(s.divider, 1));
    painter->drawLine(row.bottomLeft(), row.bottomRight());

    // The avatar, or its fallback.
    const QString name = nameOf(*request);
    const QRect circle(row.left() + s.paddingH, row.top() + s.paddingV, s.avatarSize, s.avatarSize);
    // Asks for 96 by 96 for a 48 px circle, which leaves enough detail for a display with a pixel
    // ratio of 2.
    const QImage avatar = m_avatars.picture(request->counterpartAvatarUrl, circle.size() * 2);
    PaintedAvatars::paint(painter, circle, avatar, initialOf(name), s.avatarFallback, s.initial.color, s.initial.font);

    // The action decides how much room the texts of a wide row have.
    const bool busy = m_busy.contains(request->id);
    const bool pending = request->isPending();
    const QString terminal = NewFriendsViewModel::terminalLabel(request->status, m_outgoing);
    const QFontMetrics detailMetrics(s.detail.font);
    // Finds the left edge of whatever the action draws, in the same order of cases as the drawing
    // below; change both together. In a 400 px row a sent pending request gives 324 and a received
    // one 256, because its second button sits further left.
    int actionLeft = row.right() - s.paddingH;
    if (busy)
        actionLeft -= s.spinnerSize;
    else if (pending)
        actionLeft = (m_outgoing ? primaryButton(row) : secondaryButton(row)).left();
    else
        actionLeft -= detailMetrics.horizontalAdvance(terminal);
    const int textLeft = circle.right() + 1 + s.avatarGap;
    // A stacked row has its action underneath, so the texts run to the right padding. In a 400 px
    // wide row with one button they span 76 to 316, which is 240 px.
    const int textRight = stacked ? row.right() - s.paddingH : actionLeft - s.actionGap;
    // A very small row could make the difference negative; zero keeps the text rectangles and the
    // eliding valid.
    const int textWidth = std::max(0, textRight - textLeft);
    const QFontMetrics nameMetrics(s.name.font);
    const int blockHeight = nameMetrics.height() + s.lineGap + detailMetrics.height();
    const int blockTop = circle.center().y() - blockHeight / 2;
    painter->setFont(s.name.font);
    painter->setPen(s.name.color);
    painter->drawText(QRect(textLeft, blockTop, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        nameMetrics.elidedText(name, Qt::ElideRight, textWidth));
    painter->setFont(s.detail.font);
    painter->setPen(s.detail.color);
    const QString detail = NewFriendsViewModel::subtitle(*request, m_outgoing);
    painter->drawText(QRect(textLeft, blockTop + nameMetrics.height() + s.lineGap, textWidth, detailMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, detailMetrics.elidedText(detail, Qt::ElideRight, textWidth));

    // The action.
    const QRect primary = primaryButton(row);
    if (busy) {
        // Shares the right edge and the vertical centre of the button it replaces, so it follows
        // both layouts.
        const QRect spinner(primary.right() - s.spinnerSize + 1, primary.center().y() - s.spinnerSize / 2,
            s.spinnerSize, s.spinnerSize);
        painter->setPen(QPen(s.accent, s.spinnerStroke, Qt::SolidLine, Qt::RoundCap));
        painter->setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. The
        // arc starts at the top and covers three quarters, leaving the upper right open. The 2 px
        // inset keeps the thick stroke inside the square.
        painter->drawArc(QRectF(spinner).adjusted(2, 2, -2, -2), 90 * 16, 270 * 16);
    } else if (pending) {
        const qreal radius = primary.height() / 2.0;
        painter->setFont(s.buttonText.font);
        if (m_outgoing) {
            painter->setPen(QPen(s.divider, 1));
            painter->setBrush(Qt::NoBrush);
            // A 1 px pen is centred on its path, so the half pixel inset keeps the border within
            // the button and sharp.
            painter->drawRoundedRect(QRectF(primary).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
            painter->setPen(s.buttonText.color);
            painter->drawText(primary, Qt::AlignCenter, QStringLiteral("撤回"));
        } else {
            painter->setPen(Qt::NoPen);
            painter->setBrush(s.accent);
            painter->drawRoundedRect(QRectF(primary), radius, radius);
            painter->setPen(s.onAccent);
            painter->drawText(primary, Qt::AlignCenter, QStringLiteral("同意"));
            painter->setPen(s.accent);
            painter->drawText(secondaryButton(row), Qt::AlignCenter, QStringLiteral("拒绝"));
        }
    } else {
        painter->setFont(s.detail.font);
        painter->setPen(s.detail.color);
        // Starting at the row's left edge and stopping 16 px short of its right puts the label's
        // end where a button's edge would be.
        painter->drawText(QRect(row.left(), primary.top(), row.width() - s.paddingH, primary.height()),
            Qt::AlignRight | Qt::AlignVCenter, terminal);
    }
    painter->restore();
}
