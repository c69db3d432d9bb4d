/*
 * Shows a booking card outside a list view by driving the list's delegate by hand: the view owns a
 * copy of the booking, and both measuring and painting go through the delegate. The claimable row
 * stacks such a card over a widget of actions that is supplied later.
 */
#include "components/companion/companion_bookings_list_row.h"

#include "components/companion/companion_booking_card_delegate.h"

#include <QPainter>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

CompanionBookingCardView::CompanionBookingCardView(CompanionBooking booking, QWidget *parent)
    : QWidget(parent)
    , m_booking(std::move(booking))
{
    setObjectName(QStringLiteral("companion-booking-card-") + m_booking.id);
    setAccessibleName(m_booking.productTitle);
    // There is no model, so the lookup ignores its index and returns the view's own booking; that
    // is why the calls below can pass an empty QModelIndex.
    m_painter = new CompanionBookingCardDelegate(
        [this](const QModelIndex &) -> const CompanionBooking * { return &m_booking; }, false,
        companionCardPictures(this, [this] { update(); }), this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

CompanionBookingCardView::~CompanionBookingCardView() = default;

int CompanionBookingCardView::heightForWidth(int width) const
{
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, 0);
    return m_painter->sizeHint(option, QModelIndex()).height();
}

QSize CompanionBookingCardView::sizeHint() const
{
    // A width of zero is measured as 390, so the hint is still usable.
    const int width = this->width() > 0 ? this->width() : 390;
    return { width, heightForWidth(width) };
}

QSize CompanionBookingCardView::minimumSizeHint() const
{
    return { 0, heightForWidth(std::max(width(), 1)) };
}

void CompanionBookingCardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.rect = rect();
    m_painter->paint(&painter, option, QModelIndex());
}

CompanionClaimableRow::CompanionClaimableRow(const CompanionBooking &booking, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("companion-claimable-row"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_card = new CompanionBookingCardView(booking);
    column->addWidget(m_card);
}

void CompanionClaimableRow::setActions(QWidget *actions)
{
    // Only the first widget counts; a later one is ignored and stays with its caller.
    if (!actions || m_actions)
        return;
    m_actions = actions;
    layout()->addWidget(actions);
}
