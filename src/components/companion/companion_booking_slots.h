#pragma once

#include <QString>

#include <functional>
#include <optional>

class ActionGuard;
class QWidget;
struct CompanionBooking;

// Where the actions of a booking are shown: the bar at the foot of the booking page (its primary action), the
// page's own body (the other actions), or a row of the claimable list (every action, under the list's guard).
enum class CompanionActionsForm { Bar, InPage, List };

// The views a booking screen places but does not build itself: the route's factory gives them, so the screen
// never reaches the providers. Each maker may be empty (nothing is placed) and returns a widget parented to
// parent.
struct CompanionBookingSlots final {
    std::function<QWidget *(const CompanionBooking &booking, CompanionActionsForm form, ActionGuard *guard,
        QWidget *parent)>
        actions;
    std::function<QWidget *(const CompanionBooking &booking, QWidget *parent)> cancellation;
};

// The pay action of this build: payments are made in the phone app, so it only shows, for 4 s, the notice that
// says so and sends nothing. A change's price difference (changeId) is paid the same way.
void payCompanionBooking(QWidget *context, const std::optional<QString> &changeId = std::nullopt);
