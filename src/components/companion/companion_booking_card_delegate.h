#pragma once

#include "components/companion/companion_card_pictures.h"

#include <QStyledItemDelegate>

#include <functional>

struct CompanionBooking;
struct CompanionBookingCardContent;

// Paints the card of one booking in a bookings list (no widget per row): the compact cover, the title, time
// and party size with the status badge, the staff member, the amount that matters to the viewer and, with
// actions, the call-to-action button and "服务沟通". The button asks to open the card's target, "服务沟通" the
// booking's messages; without actions the list decides what a click does.
class CompanionBookingCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using BookingAt = std::function<const CompanionBooking *(const QModelIndex &index)>;
    // The cover at an "https" address and the staff avatar once loaded, else a null image (the landscape, the
    // person icon show).
    using PictureAt = CompanionCardPictureAt;

    CompanionBookingCardDelegate(BookingAt bookingAt, bool showActions, PictureAt pictureAt = {}, QObject *parent = nullptr);
    void setPictureAt(PictureAt pictureAt) { m_pictureAt = std::move(pictureAt); }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where each element of a card of this content sits in row.
    struct Layout {
        QRect card;
        QRect cover;
        QRect text;
        QRect badge;
        QRect staff;
        QRect avatar; // the staff member's round avatar inside the staff row
        QRect amount;
        QRect action;
        QRect messages;
        bool narrow = false;
    };
    [[nodiscard]] Layout layoutFor(const QRect &row, const CompanionBookingCardContent &content) const;

Q_SIGNALS:
    void openRequested(const QString &path);
    void messagesRequested(const QString &path);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

private:
    BookingAt m_bookingAt;
    bool m_showActions = false;
    PictureAt m_pictureAt;
};
