/*
 * Builds and sends the App Store purchase requests, one POST per method. Paths that concern an
 * intent come from one helper, which picks the plain or the windowed branch. The methods are
 * coroutines on the repository itself, so they take their texts by value and own them across the
 * suspension. Calls whose reply matters decode it, and the others only wait for success or
 * failure.
 */
#include "api/membership/apple_purchase_repository.h"

#include "api/client/network_client.h"
#include "api/membership/membership_status.h"
#include "utils/json_read.h"
#include "utils/json_type_error.h"
#include "utils/text.h"

namespace {

constexpr QLatin1StringView kApplePurchasePrefix("/payments/apple/v3");

// Intent "abc" with windowed set and the tail "/begin" gives
// "/payments/apple/v3/windowed/intents/abc/begin"; without windowed the "/windowed" part is
// dropped. The id is encoded, but the tail is appended as given and must bring its own leading
// slash.
QString appleIntentPath(const QString &intentId, bool windowed, const char *tail)
{
    return kApplePurchasePrefix + (windowed ? QStringLiteral("/windowed") : QString()) + QStringLiteral("/intents/")
        + Text::encodeUriComponent(intentId) + QLatin1String(tail);
}

// Serves as the decoder for replies passed on as raw JSON: it checks the outer type and leaves the
// members to the caller.
Json applePurchaseObject(const Json &data)
{
    if (!data.is_object())
        throwMembershipPaymentDataError();
    return data;
}

} // namespace

// The try block spans the whole body, so the field readers' format and type errors both leave as
// the one payment data error. Callers then need not tell a missing field from a wrongly typed one.
AppleDeliveryAcknowledgement AppleDeliveryAcknowledgement::decode(const Json &data)
try {
    if (!data.is_object())
        throwMembershipPaymentDataError();
    return AppleDeliveryAcknowledgement { JsonRead::requireNonBlankString(data, "transaction_id"),
        JsonRead::requireNonBlankString(data, "product_id"), JsonRead::requireBool(data, "durable"),
        JsonRead::requireBool(data, "finish_allowed") };
} catch (const JsonFormatError &) {
    throwMembershipPaymentDataError();
} catch (const JsonTypeError &) {
    throwMembershipPaymentDataError();
}

ApplePurchaseRepository::ApplePurchaseRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<AppleDeliveryAcknowledgement> ApplePurchaseRepository::deliverTransaction(
    QString signedTransaction, std::optional<QString> intentId) const
{
    // The double braces make an object with one key; single braces would make a two-element array,
    // and adding "intent_id" by key would then fail.
    Json body { { "signed_transaction", JsonRead::toStd(signedTransaction) } };
    // Without an intent the key is left out altogether, not sent as null.
    if (intentId)
        body["intent_id"] = JsonRead::toStd(*intentId);
    NetworkRequestArgs args;
    args.data = std::move(body);
    auto sending = m_client->post<AppleDeliveryAcknowledgement>(
        kApplePurchasePrefix + QStringLiteral("/delivery"), &AppleDeliveryAcknowledgement::decode, std::move(args));
    co_return co_await std::move(sending);
}

QCoro::Task<void> ApplePurchaseRepository::synchronizeSubscription() const
{
    auto sending = m_client->postEmpty(kApplePurchasePrefix + QStringLiteral("/subscription-sync"));
    co_await std::move(sending);
}

QCoro::Task<void> ApplePurchaseRepository::beginAttempt(QString intentId, QString attemptId, bool windowed) const
{
    auto sending = m_client->postEmpty(
        appleIntentPath(intentId, windowed, "/begin"), Json { { "attempt_id", JsonRead::toStd(attemptId) } });
    co_await std::move(sending);
}

// The operation id goes into both the body and the header, so repeating the call with the same id
// repeats the same idempotency key. A caller that retries must therefore keep the id.
QCoro::Task<Json> ApplePurchaseRepository::linkTransaction(
    QString intentId, QString operationId, QString attemptId, QString transactionId) const
{
    NetworkRequestArgs args;
    args.data = Json { { "operation_id", JsonRead::toStd(operationId) }, { "attempt_id", JsonRead::toStd(attemptId) },
        { "transaction_id", JsonRead::toStd(transactionId) } };
    args.options.headers.set(QStringLiteral("Idempotency-Key"), operationId);
    auto sending = m_client->post<Json>(appleIntentPath(intentId, true, "/transaction-links"), &applePurchaseObject, std::move(args));
    co_return co_await std::move(sending);
}

// Uses the plain branch of the path in every case; unlike beginAttempt it offers no windowed
// choice.
QCoro::Task<void> ApplePurchaseRepository::cancelUnstartedAttempt(QString intentId, QString attemptId) const
{
    auto sending = m_client->postEmpty(
        appleIntentPath(intentId, false, "/cancelled"), Json { { "attempt_id", JsonRead::toStd(attemptId) } });
    co_await std::move(sending);
}

// Uses the windowed branch in every case. The outcome text is sent as given, without a check
// against known values.
QCoro::Task<void> ApplePurchaseRepository::recordWindowedAttemptOutcome(QString intentId, QString attemptId, QString outcome) const
{
    auto sending = m_client->postEmpty(appleIntentPath(intentId, true, "/attempt-outcomes"),
        Json { { "attempt_id", JsonRead::toStd(attemptId) }, { "outcome", JsonRead::toStd(outcome) } });
    co_await std::move(sending);
}
