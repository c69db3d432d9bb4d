#pragma once

#include "providers/notifier_provider.h"
#include "providers/state_holder.h"

#include <QMap>
#include <QString>

// The payment attempts the booking detail screen remembers, booking id to attempt id. Payments are made in the
// phone app on this desktop, so nothing adds entries here; the detail screen still forgets a settled attempt.
class CompanionPendingPayments final : public StateHolder<QMap<QString, QString>> {
public:
    CompanionPendingPayments() = default;

    // The map without the booking's entry; a booking without entry leaves it unchanged.
    void forget(const QString &bookingId);
};

// A new, empty map for every session identity.
extern const NotifierProvider<CompanionPendingPayments> companionPendingPaymentsProvider;
