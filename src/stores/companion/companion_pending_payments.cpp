/*
 * Holds the map of remembered payment attempts and rebuilds it empty whenever the watched session
 * identity changes.
 */
#include "stores/companion/companion_pending_payments.h"

#include "platform/session/session_providers.h"

void CompanionPendingPayments::forget(const QString &bookingId)
{
    // The edit is made on a copy, then published through setState.
    QMap<QString, QString> next = state();
    next.remove(bookingId);
    setState(std::move(next));
}

const NotifierProvider<CompanionPendingPayments> companionPendingPaymentsProvider(
    "companionPendingPaymentsProvider", [](Ref &ref) {
        (void)ref.watch(sessionIdentityProvider);
        return std::make_shared<CompanionPendingPayments>();
    });
