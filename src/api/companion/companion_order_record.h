#pragma once

#include "api/companion/companion_booking.h"
#include "api/companion/companion_booking_fields.h"
#include "utils/client_error.h"
#include "utils/json.h"

#include <QString>

#include <exception>
#include <optional>

// One money or after-sales record of a booking, as its record page shows it.
enum class CompanionRecordKind { payment, refund, dispute };

// Which record a page asks for: the booking of its path, the kind and the record id.
struct CompanionOrderRecordKey final {
    QString bookingId;
    CompanionRecordKind kind = CompanionRecordKind::payment;
    QString recordId;
    friend bool operator==(const CompanionOrderRecordKey &, const CompanionOrderRecordKey &) = default;
};
[[nodiscard]] size_t qHash(const CompanionOrderRecordKey &key, size_t seed = 0);

// The record with its booking: exactly one of payment, refund and dispute is set. A dispute's booking is the
// minimal one of its id and the record's "viewer_role" (no title, no start).
struct CompanionOrderRecord final {
    CompanionBooking booking;
    std::optional<CompanionPayment> payment;
    std::optional<CompanionRefund> refund;
    std::optional<CompanionDispute> dispute;
    friend bool operator==(const CompanionOrderRecord &, const CompanionOrderRecord &) = default;
};

// The companion path a record is read from: "/payment-attempts/" + id + "/detail", "/refunds/" + id or
// "/disputes/" + id, the id encoded as one segment.
[[nodiscard]] QString companionOrderRecordPath(CompanionRecordKind kind, const QString &recordId);

// The failure of a record that does not exist for this page: not visible to this user, or not of this booking.
[[nodiscard]] ClientError companionRecordUnavailable();
[[nodiscard]] bool companionRecordIsUnavailable(const std::exception_ptr &error);

// Checks the record read for key and pairs it with its booking (the buyer's booking read for a payment or a
// refund, none for a dispute). Throws companionRecordUnavailable() when the record's "id" or "booking_id" is not
// the key's, a payment's or refund's "amount_minor" is not a whole number of at least 0, or a dispute's
// "viewer_role" is neither "buyer" nor "reporter" or its "refund_minor" is given but not such a number.
[[nodiscard]] CompanionOrderRecord companionOrderRecordOf(
    const CompanionOrderRecordKey &key, const std::optional<CompanionBooking> &booking, const Json &record);
