/*
 * Builds the request path for a payment, refund or dispute record and checks the record that was
 * read against the key it was asked for. A record that fails a check raises one common failure, so
 * a page can recognise it with companionRecordIsUnavailable and treat it apart from other errors.
 * Payments and refunds take their booking from the caller, while a dispute gets one built from its
 * own fields.
 */
#include "api/companion/companion_order_record.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_values.h"

#include <QHashFunctions>
#include <QRegularExpression>

namespace {

// Any number other than 1 tells this failure apart from other companion state failures.
constexpr qint64 kRecordUnavailableCode = 40410;

// The test runs on the value's text, so "0" passes while "-5", "12.5" and an empty text fail.
bool wholeMinor(const Json &value)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(companionText(value)).hasMatch();
}

// A null value counts as absent. The checks run in this order because the constant operator[] may
// only be used on an object that has the key.
bool present(const Json &record, const char *key)
{
    return record.is_object() && record.contains(key) && !record[key].is_null();
}

} // namespace

// Uses the same three fields as operator==, so equal keys hash alike, as QHash requires.
size_t qHash(const CompanionOrderRecordKey &key, size_t seed)
{
    return qHashMulti(seed, key.bookingId, int(key.kind), key.recordId);
}

QString companionOrderRecordPath(CompanionRecordKind kind, const QString &recordId)
{
    const QString id = companionPathSegment(recordId);
    switch (kind) {
    case CompanionRecordKind::payment:
        return QStringLiteral("/payment-attempts/") + id + QStringLiteral("/detail");
    case CompanionRecordKind::refund:
        return QStringLiteral("/refunds/") + id;
    // Leaves the switch for the return below it, so the function ends in a return for whatever
    // value kind holds.
    case CompanionRecordKind::dispute:
        break;
    }
    return QStringLiteral("/disputes/") + id;
}

ClientError companionRecordUnavailable()
{
    return ClientError(ClientError::Domain::Companion, ClientError::Kind::State, QStringLiteral("当前记录不可用"), true)
        .withCode(kRecordUnavailableCode);
}

bool companionRecordIsUnavailable(const std::exception_ptr &error)
{
    // An exception_ptr reveals its type only when rethrown. A null pointer or any other exception
    // type ends in false, and nothing escapes to the caller.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ClientError &failure) {
        return failure.isCode(ClientError::Domain::Companion, kRecordUnavailableCode);
    } catch (...) {
    }
    return false;
}

CompanionOrderRecord companionOrderRecordOf(
    const CompanionOrderRecordKey &key, const std::optional<CompanionBooking> &booking, const Json &record)
{
    if (!record.is_object() || companionTextField(record, "id") != key.recordId
        || companionTextField(record, "booking_id") != key.bookingId)
        throw companionRecordUnavailable();
    CompanionOrderRecord result;
    // Disputes are finished in this branch, and the booking argument is not looked at for them.
    if (key.kind == CompanionRecordKind::dispute) {
        const QString role = companionTextField(record, "viewer_role");
        if (role != QLatin1String("buyer") && role != QLatin1String("reporter"))
            throw companionRecordUnavailable();
        // The refund amount is optional: a missing or null one passes, and only a given one is
        // checked.
        if (present(record, "refund_minor") && !wholeMinor(record["refund_minor"]))
            throw companionRecordUnavailable();
        result.booking = CompanionBooking::fromJson(
            Json { { "id", key.bookingId.toStdString() }, { "viewer_role", role.toStdString() } });
        result.dispute = CompanionDispute::fromJson(record);
        return result;
    }
    // Here the amount is required, and a missing booking counts as an unavailable record too. This
    // test also makes the dereference below valid.
    if (!present(record, "amount_minor") || !wholeMinor(record["amount_minor"]) || !booking)
        throw companionRecordUnavailable();
    result.booking = *booking;
    if (key.kind == CompanionRecordKind::payment)
        result.payment = CompanionPayment::fromJson(record);
    else
        result.refund = CompanionRefund::fromJson(record);
    return result;
}
