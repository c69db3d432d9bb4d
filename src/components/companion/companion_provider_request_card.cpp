/*
 * Draws a booking as a card inside a list row and turns a click on its painted button into a
 * signal. Each pass runs the same way: the callback finds the booking, its content is derived, and
 * the layout is computed from that content and the row's rectangle. Measuring, painting and hit
 * testing all repeat these steps and cache nothing, so the three agree as long as they go through
 * the same layout function. A row without a booking gets zero height, is not painted and ignores
 * clicks.
 */
#include "components/companion/companion_provider_request_card.h"

#include "api/companion/companion_booking.h"
#include "components/companion/companion_cover.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_service_landscape.h"
#include "components/companion/companion_style.h"
#include "constants/routes/app_routes.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kRequestCardGap = 12;
constexpr int kRequestBadgeGap = 8;
constexpr int kRequestBadgeLineGap = 6;

// Used both to measure the amount in layoutFor and to draw it in paintCard; a different font in
// one of them would make the text miss its box.
QFont requestCardMoneyFont()
{
    QFont font = CompanionStyle::standard().cardAmount.font;
    font.setPixelSize(CompanionStyle::standard().requestMoneyTextSize);
    return font;
}

// Adds 8 px at each side and 3 px above and below the text, so a text 48 px wide gives a badge of
// 64 px.
QSize requestBadgeSize(const QString &text)
{
    const QFontMetrics metrics(CompanionStyle::standard().badgeText.font);
    return { metrics.horizontalAdvance(text) + 16, metrics.height() + 6 };
}

// Leaves the painter's pen, brush and font changed, so the code after a call sets its own before
// drawing.
void paintRequestBadge(QPainter &painter, const QRect &box, const QString &text)
{
    const CompanionStyle &style = CompanionStyle::standard();
    QColor fill = style.accent;
    fill.setAlphaF(float(style.badgeFillOpacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(box), box.height() / 2.0, box.height() / 2.0);
    painter.setFont(style.badgeText.font);
    painter.setPen(style.accent);
    painter.drawText(box, Qt::AlignCenter, text);
}

// Lines of the trip summary that are shown: the location only when there is one.
QStringList requestTripLines(const CompanionProviderTripLines &trip)
{
    // layoutFor reserves height by the number of these lines and paintCard draws them, so both
    // must take them from here. An empty date, clock or people text still keeps its line.
    QStringList lines { trip.date, trip.clock, trip.people };
    if (!trip.location.isEmpty())
        lines.append(trip.location);
    return lines;
}

} // namespace

CompanionProviderRequestCardContent CompanionProviderRequestCardContent::of(const CompanionBooking &booking, bool available)
{
    CompanionProviderRequestCardContent content;
    content.trip = CompanionProviderTripLines::of(booking);
    content.serviceType = booking.serviceType;
    content.coverUrl = booking.coverImageUrl;
    if (!booking.serviceLabel.isEmpty())
        content.badges.append(booking.serviceLabel);
    if (booking.children > 0)
        content.badges.append(QStringLiteral("儿童需监护人同行"));
    // Left empty for an open request, which makes layoutFor reserve no status row and paintCard
    // draw none.
    if (!available)
        content.status = booking.statusLabel();
    content.moneyCaption = available ? QStringLiteral("预计服务收入") : QStringLiteral("本段服务报酬");
    content.money = companionMoney(booking.providerIncomeMinor);
    content.actionText = available ? QStringLiteral("查看需求") : QStringLiteral("查看订单");
    // Availability outranks the status: an open request leads to the request page even when its
    // status is CANDIDATE_HELD.
    if (available)
        content.target = AppRoutes::companionRequestPath(booking.id);
    else if (booking.status == QStringLiteral("CANDIDATE_HELD") || booking.status == QStringLiteral("AWAITING_PAYMENT"))
        content.target = AppRoutes::companionClaimProgressPath(booking.id);
    else
        content.target = AppRoutes::companionBookingPath(booking.id);
    return content;
}

// Either callback may be empty: without bookingAt the rows have no height, without pictureAt the
// landscape is drawn.
CompanionProviderRequestCard::CompanionProviderRequestCard(
    BookingAt bookingAt, bool available, PictureAt pictureAt, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_bookingAt(std::move(bookingAt))
    , m_available(available)
    , m_pictureAt(std::move(pictureAt))
{
}

// Works from top to bottom with y as the next free pixel row. Only the position and width of the
// row matter, because the card's bottom is replaced at the end by what the content needs.
CompanionProviderRequestCard::Layout CompanionProviderRequestCard::layoutFor(
    const QRect &row, const CompanionProviderRequestCardContent &content)
{
    const CompanionStyle &style = CompanionStyle::standard();
    Layout layout;
    layout.card = row.adjusted(0, style.panelOuterSpacing, 0, -style.panelOuterSpacing);
    const QRect inner
        = layout.card.adjusted(style.panelPadding, style.panelPadding, -style.panelPadding, -style.panelPadding);
    // The desktop has no text scaler of its own: the fonts' size is the system's.
    layout.narrow = inner.width() < kNarrowWidth;
    const int coverWidth = CompanionProviderTripSummary::kCoverWidth;
    const int coverHeight = CompanionProviderTripSummary::kCoverHeight;
    layout.cover = QRect(inner.x(), inner.y(), coverWidth, coverHeight);
    // QRect::right() is the last pixel inside, hence the + 1 here and below: a cover at x 20 that
    // is 100 px wide ends at 119, and the text starts at 132.
    const int textLeft = layout.cover.right() + 1 + kRequestCardGap;
    const QFontMetrics titleMetrics(style.cardTitle.font);
    const QFontMetrics lineMetrics(style.cardLine.font);
    const int lines = int(requestTripLines(content.trip).size());
    // Must match the steps paintCard takes. With a title of 20 px and three lines of 16 px this is
    // 20 + 4 + 3 * 18 = 78.
    const int textHeight = titleMetrics.height() + 4 + lines * (lineMetrics.height() + 2);
    layout.text = QRect(textLeft, inner.y(), std::max(0, inner.right() - textLeft + 1), textHeight);
    int y = std::max(layout.cover.bottom(), layout.text.bottom()) + 1 + kRequestCardGap;

    // Badges wrap onto new lines when the row is full.
    int x = inner.x();
    int lineHeight = 0;
    for (const QString &badge : content.badges) {
        const QSize size = requestBadgeSize(badge);
        // The first test keeps an overlong badge on the line it starts, which would otherwise
        // leave an empty line above it. In a row 200 px wide from x 0, badges of 120 and 90 px
        // wrap, since 128 + 90 exceeds 200.
        if (x > inner.x() && x + size.width() > inner.right() + 1) {
            x = inner.x();
            y += lineHeight + kRequestBadgeLineGap;
            lineHeight = 0;
        }
        layout.badges.append(QRect(QPoint(x, y), QSize(std::min(size.width(), inner.width()), size.height())));
        // Advances by the unclamped width, so whatever follows an overlong badge moves to a new
        // line.
        x += size.width() + kRequestBadgeGap;
        lineHeight = std::max(lineHeight, size.height());
    }
    // After the loop y is still the top of the last badge line, so that line's height is added
    // here.
    if (!content.badges.isEmpty())
        y += lineHeight + kRequestCardGap;
    if (!content.status.isEmpty()) {
        layout.status = QRect(QPoint(inner.x(), y), requestBadgeSize(content.status));
        y = layout.status.bottom() + 1 + kRequestCardGap;
    }
    layout.divider = y;
    y += 1 + kRequestCardGap;

    const int moneyHeight = QFontMetrics(style.cardLine.font).height() + 2 + QFontMetrics(requestCardMoneyFont()).height();
    // The label gets 18 px at each side but the button at least kButtonMinWidth: a 60 px label
    // gives 112, a 100 px label 136. The narrow layout ignores this width.
    const int buttonWidth
        = std::max(kButtonMinWidth, QFontMetrics(style.cardButton).horizontalAdvance(content.actionText) + 36);
    if (layout.narrow) {
        layout.money = QRect(inner.x(), y, inner.width(), moneyHeight);
        layout.action = QRect(inner.x(), layout.money.bottom() + 1 + 8, inner.width(), kButtonHeight);
    } else {
        // Both parts are centred in the taller one's height: an income block of 50 px puts the 44
        // px button 3 px lower.
        const int blockHeight = std::max(moneyHeight, kButtonHeight);
        layout.action = QRect(inner.right() + 1 - buttonWidth, y + (blockHeight - kButtonHeight) / 2, buttonWidth, kButtonHeight);
        layout.money = QRect(inner.x(), y + (blockHeight - moneyHeight) / 2,
            std::max(0, layout.action.x() - 8 - inner.x()), moneyHeight);
    }
    y = std::max(layout.money.bottom(), layout.action.bottom()) + 1;
    // The bottom is inclusive, hence the - 1: with y at 200 and a padding of 16 the card ends at
    // 215, leaving 16 rows of padding.
    layout.card.setBottom(y + style.panelPadding - 1);
    return layout;
}

// Needs a layout made from the same content, because it steps through the text lines itself. The
// painter's state is saved and restored, so one row's drawing doesn't affect the next.
void CompanionProviderRequestCard::paintCard(QPainter &painter, const Layout &layout,
    const CompanionProviderRequestCardContent &content, const QImage &cover)
{
    const CompanionStyle &style = CompanionStyle::standard();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(style.surfaceBorder, 1));
    painter.setBrush(style.surface);
    // The half pixel inset puts the 1 px border on whole pixels; without it antialiasing would
    // spread the line over two.
    painter.drawRoundedRect(QRectF(layout.card).adjusted(0.5, 0.5, -0.5, -0.5), style.panelRadius, style.panelRadius);

    QPainterPath coverClip;
    coverClip.addRoundedRect(QRectF(layout.cover), style.coverCompactRadius, style.coverCompactRadius);
    // This inner save confines the rounded clip to the cover; the texts, badges and button after
    // it would otherwise be cut away.
    painter.save();
    painter.setClipPath(coverClip);
    // A null image falls back to the painted landscape, where an empty service type picks the same
    // scene as "shanghai_disney".
    if (!cover.isNull())
        companionPaintCoverPicture(painter, QRectF(layout.cover), cover);
    else
        CompanionServiceLandscape::paintScene(
            painter, QRectF(layout.cover), content.serviceType.isEmpty() || content.serviceType == QStringLiteral("shanghai_disney"));
    painter.restore();

    const QFontMetrics titleMetrics(style.cardTitle.font);
    const QFontMetrics lineMetrics(style.cardLine.font);
    int y = layout.text.y();
    painter.setFont(style.cardTitle.font);
    painter.setPen(style.cardTitle.color);
    painter.drawText(QRect(layout.text.x(), y, layout.text.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(content.trip.title, Qt::ElideRight, layout.text.width()));
    y += titleMetrics.height() + 4;
    painter.setFont(style.cardLine.font);
    painter.setPen(style.cardLine.color);
    for (const QString &line : requestTripLines(content.trip)) {
        painter.drawText(QRect(layout.text.x(), y, layout.text.width(), lineMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            lineMetrics.elidedText(line, Qt::ElideRight, layout.text.width()));
        y += lineMetrics.height() + 2;
    }

    // Checks both sizes, so a layout with a different number of badges cannot lead to an index out
    // of range.
    for (qsizetype i = 0; i < layout.badges.size() && i < content.badges.size(); ++i)
        paintRequestBadge(painter, layout.badges[i], content.badges[i]);
    if (!content.status.isEmpty())
        paintRequestBadge(painter, layout.status, content.status);

    const QRect inner = layout.card.adjusted(style.panelPadding, 0, -style.panelPadding, 0);
    painter.setPen(QPen(style.surfaceBorder, 1));
    painter.drawLine(QPointF(inner.left(), layout.divider + 0.5), QPointF(inner.right(), layout.divider + 0.5));

    const int captionHeight = lineMetrics.height();
    painter.setFont(style.cardLine.font);
    painter.setPen(style.cardLine.color);
    painter.drawText(QRect(layout.money.x(), layout.money.y(), layout.money.width(), captionHeight),
        Qt::AlignLeft | Qt::AlignVCenter, lineMetrics.elidedText(content.moneyCaption, Qt::ElideRight, layout.money.width()));
    const QFont moneyFont = requestCardMoneyFont();
    painter.setFont(moneyFont);
    painter.setPen(style.accent);
    painter.drawText(QRect(layout.money.x(), layout.money.y() + captionHeight + 2, layout.money.width(),
                         layout.money.height() - captionHeight - 2),
        Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(moneyFont).elidedText(content.money, Qt::ElideRight, layout.money.width()));

    const QRectF pill = QRectF(layout.action).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.accent);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setFont(style.cardButton);
    painter.setPen(style.onAccent);
    painter.drawText(layout.action, Qt::AlignCenter, content.actionText);
    painter.restore();
}

QSize CompanionProviderRequestCard::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CompanionBooking *booking = m_bookingAt ? m_bookingAt(index) : nullptr;
    if (!booking)
        return { option.rect.width(), 0 };
    // Falls back to 390 px while the option carries no width yet, since the wrapping and so the
    // height depend on it.
    const int width = option.rect.width() > 0 ? option.rect.width() : 390;
    const Layout layout
        = layoutFor(QRect(0, 0, width, 10000), CompanionProviderRequestCardContent::of(*booking, m_available));
    // The card's bottom already contains the upper outer spacing because the row starts at 0, so
    // only the lower one is added.
    return { width, layout.card.bottom() + 1 + CompanionStyle::standard().panelOuterSpacing };
}

void CompanionProviderRequestCard::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CompanionBooking *booking = m_bookingAt ? m_bookingAt(index) : nullptr;
    if (!booking)
        return;
    const CompanionProviderRequestCardContent content = CompanionProviderRequestCardContent::of(*booking, m_available);
    const Layout layout = layoutFor(option.rect, content);
    // A picture is requested only for an address the cover check accepts, at the size of the
    // laid-out cover.
    const QImage cover = m_pictureAt && CompanionCover::isLoadableCover(content.coverUrl)
        ? m_pictureAt(content.coverUrl, layout.cover.size())
        : QImage();
    paintCard(*painter, layout, content, cover);
}

bool CompanionProviderRequestCard::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // The button acts on release; every other event keeps the base delegate's handling. The check
    // also makes the cast to QMouseEvent below valid.
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const CompanionBooking *booking = m_bookingAt ? m_bookingAt(index) : nullptr;
    if (mouse->button() != Qt::LeftButton || !booking)
        return false;
    const CompanionProviderRequestCardContent content = CompanionProviderRequestCardContent::of(*booking, m_available);
    // The button is only painted, so its rectangle is computed again for this row. The whole
    // rectangle reacts, including the corners outside the rounded shape.
    if (!layoutFor(option.rect, content).action.contains(mouse->position().toPoint()))
        return false;
    Q_EMIT openRequested(booking->id, content.target);
    return true;
}
