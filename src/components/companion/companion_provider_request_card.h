#pragma once

#include "components/companion/companion_card_pictures.h"
#include "components/companion/companion_provider_trip_summary.h"

#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>

struct CompanionBooking;

// What the order card of a staff list shows: an open request (available) or one of the staff member's own orders.
struct CompanionProviderRequestCardContent final {
    CompanionProviderTripLines trip;
    QString serviceType;
    QString coverUrl;
    // The service label when it has one, then "儿童需监护人同行" when children come along.
    QStringList badges;
    // The status label of an own order; empty for an open request.
    QString status;
    QString moneyCaption; // "预计服务收入" or "本段服务报酬"
    QString money; // companionMoney of the staff income
    QString actionText; // "查看需求" or "查看订单"
    // Where the button leads: the request, the claim progress of a held or unpaid own order, else the booking.
    QString target;

    [[nodiscard]] static CompanionProviderRequestCardContent of(const CompanionBooking &booking, bool available);
};

// Paints the order card of one booking in a staff list (no widget per row): the trip summary, the badges, the
// status of an own order, a divider and the income with its button. Below 300 px of content width the button
// spans the card under the income, else it stands at its right. A click on the button asks to open the card.
class CompanionProviderRequestCard final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kNarrowWidth = 300;
    static constexpr int kButtonMinWidth = 112;
    static constexpr int kButtonHeight = 44;

    using BookingAt = std::function<const CompanionBooking *(const QModelIndex &index)>;
    // The cover at an "https" address once loaded, else a null image (the landscape shows).
    using PictureAt = CompanionCardPictureAt;

    CompanionProviderRequestCard(BookingAt bookingAt, bool available, PictureAt pictureAt = {}, QObject *parent = nullptr);
    void setPictureAt(PictureAt pictureAt) { m_pictureAt = std::move(pictureAt); }

    struct Layout {
        QRect card;
        QRect cover;
        QRect text;
        QList<QRect> badges;
        QRect status;
        int divider = 0;
        QRect money;
        QRect action;
        bool narrow = false;
    };
    [[nodiscard]] static Layout layoutFor(const QRect &row, const CompanionProviderRequestCardContent &content);
    static void paintCard(QPainter &painter, const Layout &layout, const CompanionProviderRequestCardContent &content,
        const QImage &cover);

    [[nodiscard]] bool available() const { return m_available; }
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    void openRequested(const QString &bookingId, const QString &path);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

private:
    BookingAt m_bookingAt;
    bool m_available = true;
    PictureAt m_pictureAt;
};
