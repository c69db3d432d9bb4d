#pragma once

#include "api/companion/companion_booking.h"

#include <QWidget>

class CompanionBookingCardDelegate;

// The card of one booking as a widget (the painted card of the bookings lists, without its buttons), for a row
// that carries live controls below it.
class CompanionBookingCardView final : public QWidget {
    Q_OBJECT

public:
    explicit CompanionBookingCardView(CompanionBooking booking, QWidget *parent = nullptr);
    ~CompanionBookingCardView() override;

    [[nodiscard]] const CompanionBooking &booking() const { return m_booking; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CompanionBooking m_booking;
    CompanionBookingCardDelegate *m_painter = nullptr;
};

// A row of the claimable list: the booking's card, then the booking's actions once set.
class CompanionClaimableRow final : public QWidget {
    Q_OBJECT

public:
    explicit CompanionClaimableRow(const CompanionBooking &booking, QWidget *parent = nullptr);

    // Placed below the card; the row takes it. None places nothing.
    void setActions(QWidget *actions);

    [[nodiscard]] CompanionBookingCardView *card() const { return m_card; }
    [[nodiscard]] QWidget *actions() const { return m_actions; }

private:
    CompanionBookingCardView *m_card = nullptr;
    QWidget *m_actions = nullptr;
};
