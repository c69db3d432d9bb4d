#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

class CompanionServiceStates;
class CompanionStore;
class Database;
struct ServerContext;

// The money and after-sales records of the bookings, read one at a time: a payment attempt
// ("/companion/payment-attempts/:attempt_id/detail", and without "/detail" the same attempt after a check with its
// payment channel), a refund ("/companion/refunds/:refund_id") and a dispute ("/companion/disputes/:dispute_id").
// They are kept inside their booking ("payment_attempts", "refunds", "disputes"); each is answered with its
// "booking_id". Payments and refunds are the buyer's alone; a dispute its buyer's and its reporter's, with the
// reader's "viewer_role" ("buyer" or "reporter"). Anything else is answered as absent.
class CompanionOrderRecordResource final {
public:
    static void registerRoutes(ServerContext &context, const CompanionServiceStates &states, CompanionStore &store);

    // The record of the list ("payment_attempts", "refunds", "disputes") with this id as the user may read it.
    [[nodiscard]] static std::optional<Json> record(
        Database &db, const char *list, const QString &id, qint64 userId);
    // Checks an open attempt (PENDING, UNKNOWN) of the user's with its channel: an attempt the channel has settled
    // takes the channel's status; any other is answered as it is. None for an attempt that is not the user's.
    [[nodiscard]] static std::optional<Json> checkPayment(
        Database &db, CompanionStore &store, const QString &id, qint64 userId, qint64 nowMs);
};
