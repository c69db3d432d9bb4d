/*
 * Turns StoreKit calls over the platform channel into typed results and passes native events to
 * the callbacks of the observing transport. Each transport gets a lease number, and observe makes
 * its lease the active one for the whole process. An incoming event reaches a callback only if the
 * transport's state still exists, its lease is active and the event names that lease. Replies are
 * checked strictly: an unreadable transaction fails the whole call instead of being skipped.
 */
#include "services/payment/apple_storekit_transport.h"

#include "platform/channels/membership_store_kit_channel.h"
#include "platform/channels/platform_channel_error.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/json_type_error.h"

namespace {

// Shared by all transports in the process, so two of them never get the same lease text from it.
quint64 &leaseCounter()
{
    static quint64 counter = 0;
    return counter;
}

// Empty until the first observe. Each later observe overwrites it, which cuts off the transport
// that held it before.
std::optional<QString> &activeLease()
{
    static std::optional<QString> lease;
    return lease;
}

// The key becomes part of the error text, as in "Missing StoreKit product_id". The temporary
// string lives until the call has returned, so its pointer stays valid throughout.
QString nonEmptyText(const Json &map, const char *key)
{
    return JsonRead::requireNonEmptyString(map, key, (std::string("Missing StoreKit ") + key).c_str());
}

// A value read as none is unequal to any lease, so an event without a lease is ignored.
bool isLease(const Json &value, const QString &lease)
{
    return JsonRead::stringOrNone(value) == lease;
}

} // namespace

// Kept apart from the transport so that the channel's handler can hold it weakly and a running
// event can keep it alive.
struct AppleStoreKitTransport::State {
    QString lease;
    Callback transactionsChanged;
    Callback storefrontChanged;
    TransactionCallback transactionUpdated;
};

namespace {

// The callback is taken by value: its copy lives in this coroutine while it waits, even if a new
// observe replaces the stored one.
QCoro::Task<void> runCallback(AppleStoreKitTransport::Callback callback)
{
    if (!callback)
        co_return;
    auto running = callback();
    co_await std::move(running);
}

// The transaction callback; whatever goes wrong on the way becomes a full re-read of the unfinished ones.
QCoro::Task<void> handTransaction(std::shared_ptr<AppleStoreKitTransport::State> state, Json arguments)
{
    // A co_await is not allowed inside a catch handler, so the failure is noted in a flag and the
    // re-read runs after it.
    bool handed = false;
    try {
        const Json &transaction = JsonRead::requireObject(arguments, "transaction");
        AppleSignedTransaction read = AppleStoreKitTransport::readTransaction(transaction);
        // With no transaction callback set the event still counts as handed over, and no re-read
        // follows.
        if (state->transactionUpdated) {
            auto handing = state->transactionUpdated(std::move(read));
            co_await std::move(handing);
        }
        handed = true;
    } catch (...) {
        handed = false;
    }
    if (!handed) {
        auto rereading = runCallback(state->transactionsChanged);
        co_await std::move(rereading);
    }
}

// Events that fail the lease checks and unknown methods get the same null answer as handled ones.
// With lease "2" active, for example, an event reaching the state of lease "1" goes no further.
QCoro::Task<Json> answerNative(std::weak_ptr<AppleStoreKitTransport::State> weak, PlatformMethodCall call)
{
    // The strong pointer is held until the end, so the state outlives the callbacks awaited below.
    const auto state = weak.lock();
    if (!state || activeLease() != state->lease)
        co_return Json();
    const Json &arguments = call.arguments;
    if (call.method == QLatin1String("transaction_updated")) {
        // This event carries its lease in a field beside the transaction; for the other two the
        // whole argument is the lease.
        if (isLease(JsonRead::fieldOrNull(arguments, "lease"), state->lease)) {
            auto handing = handTransaction(state, arguments);
            co_await std::move(handing);
        }
    } else if (call.method == QLatin1String("transactions_changed")) {
        if (isLease(arguments, state->lease)) {
            auto running = runCallback(state->transactionsChanged);
            co_await std::move(running);
        }
    } else if (call.method == QLatin1String("storefront_changed")) {
        if (isLease(arguments, state->lease)) {
            auto running = runCallback(state->storefrontChanged);
            co_await std::move(running);
        }
    }
    co_return Json();
}

} // namespace

AppleStoreKitTransport::AppleStoreKitTransport(MembershipStoreKitChannel &channel)
    : m_channel(channel)
    , m_state(std::make_shared<State>())
{
    // The counter is raised before use, so the first transport gets "1". The lease is not active
    // until observe is called.
    m_state->lease = QString::number(++leaseCounter());
}

AppleStoreKitTransport::~AppleStoreKitTransport() = default;

const QString &AppleStoreKitTransport::lease() const
{
    return m_state->lease;
}

// An empty array gives an empty list, while a null reply is an error. One element that is not an
// object fails the whole list.
QList<Json> AppleStoreKitTransport::readMaps(const Json &reply)
{
    if (!reply.is_array())
        throw JsonFormatError("Invalid StoreKit list");
    QList<Json> maps;
    maps.reserve(static_cast<qsizetype>(reply.size()));
    for (const Json &element : reply) {
        // The standard codec gives maps with text keys only, so any object is one.
        if (!element.is_object())
            throw JsonTypeError("StoreKit list element is not a map");
        maps.append(element);
    }
    return maps;
}

// Used for replies and incoming events alike; a missing or empty field throws, so no half-filled
// transaction gets out.
AppleSignedTransaction AppleStoreKitTransport::readTransaction(const Json &map)
{
    AppleSignedTransaction transaction;
    transaction.transactionId = nonEmptyText(map, "transaction_id");
    transaction.productId = nonEmptyText(map, "product_id");
    transaction.signedTransaction = nonEmptyText(map, "signed_transaction");
    return transaction;
}

QCoro::Task<QList<Json>> AppleStoreKitTransport::products() const
{
    auto calling = m_channel.invoke(QStringLiteral("products"));
    const Json reply = co_await std::move(calling);
    co_return readMaps(reply);
}

QCoro::Task<std::optional<AppleSignedTransaction>> AppleStoreKitTransport::purchase(QString appAccountToken,
    QString expectedCurrency, std::optional<QString> expectedEnvironment, qint64 expectedPriceMinorUnits,
    QString expectedStorefrontId, QString productId) const
{
    Json arguments = Json::object();
    arguments["product_id"] = productId.toStdString();
    arguments["app_account_token"] = appAccountToken.toStdString();
    arguments["observation_lease"] = m_state->lease.toStdString();
    // Without an expected environment the key is left out altogether, not sent as null.
    if (expectedEnvironment)
        arguments["expected_environment"] = expectedEnvironment->toStdString();
    arguments["expected_currency"] = expectedCurrency.toStdString();
    arguments["expected_price_minor_units"] = expectedPriceMinorUnits;
    arguments["expected_storefront_id"] = expectedStorefrontId.toStdString();
    auto calling = m_channel.invoke(QStringLiteral("purchase"), std::move(arguments));
    const Json reply = co_await std::move(calling);
    // Null is let through here but matches none of the statuses below, so it ends in the same
    // error.
    if (!reply.is_null() && !reply.is_object())
        throw JsonFormatError("Unknown StoreKit purchase result");
    const Json &status = JsonRead::fieldOrNull(reply, "status");
    // A cancellation becomes a channel error, whose code the launch turns into its own block.
    if (status == Json("cancelled"))
        throw PlatformChannelError(PlatformChannelError::Kind::platform, QStringLiteral("purchase_cancelled"),
            QStringLiteral("The purchase was cancelled"));
    // Pending is not an error here: the empty result tells the caller that there is no transaction
    // yet.
    if (status == Json("pending"))
        co_return std::nullopt;
    // The transaction fields stand in the same object as the status.
    if (status == Json("verified"))
        co_return readTransaction(reply);
    throw JsonFormatError("Unknown StoreKit purchase result");
}

QCoro::Task<QList<AppleSignedTransaction>> AppleStoreKitTransport::unfinished() const
{
    auto calling = m_channel.invoke(QStringLiteral("unfinished"));
    const Json reply = co_await std::move(calling);
    QList<AppleSignedTransaction> transactions;
    for (const Json &map : readMaps(reply))
        transactions.append(readTransaction(map));
    co_return transactions;
}

// Asks for the batch first and falls back to the plain list when the native side has no such
// method. The fallback leaves the unverified count at its default.
QCoro::Task<AppleTransactionBatch> AppleStoreKitTransport::unfinishedBatch() const
{
    Json reply;
    bool missingHandler = false;
    try {
        auto calling = m_channel.invoke(QStringLiteral("unfinishedBatch"));
        reply = co_await std::move(calling);
    } catch (const PlatformChannelError &error) {
        if (error.kind() != PlatformChannelError::Kind::missingHandler)
            throw;
        // Only noted here, because the fallback has to await and a catch handler cannot.
        missingHandler = true;
    }
    if (missingHandler) {
        auto reading = unfinished();
        AppleTransactionBatch batch;
        batch.transactions = co_await std::move(reading);
        co_return batch;
    }
    AppleTransactionBatch batch;
    try {
        batch.unverifiedCount = JsonRead::requireCount(reply, "unverified_count");
    } catch (const JsonFormatError &) {
        throw JsonFormatError("Invalid StoreKit transaction batch");
    }
    // Missing transactions read as null, which readMaps refuses; a batch without any must hold an
    // empty array.
    for (const Json &map : readMaps(JsonRead::fieldOrNull(reply, "transactions")))
        batch.transactions.append(readTransaction(map));
    co_return batch;
}

// Sends the signed text along with the id. The reply is not looked at; a failed call throws to the
// caller.
QCoro::Task<void> AppleStoreKitTransport::finish(AppleSignedTransaction transaction) const
{
    Json arguments = Json::object();
    arguments["transaction_id"] = transaction.transactionId.toStdString();
    arguments["signed_transaction"] = transaction.signedTransaction.toStdString();
    auto calling = m_channel.invoke(QStringLiteral("finish"), std::move(arguments));
    co_await std::move(calling);
}

// Calling it again replaces the callbacks but keeps the same lease.
QCoro::Task<void> AppleStoreKitTransport::observe(
    Callback transactionsChanged, Callback storefrontChanged, TransactionCallback transactionUpdated)
{
    m_state->transactionsChanged = std::move(transactionsChanged);
    m_state->storefrontChanged = std::move(storefrontChanged);
    m_state->transactionUpdated = std::move(transactionUpdated);
    // The lease and the handler are set before the native call, so events that arrive while it is
    // still running already find their callbacks. If the call fails, both stay in place.
    activeLease() = m_state->lease;
    // A strong pointer here would let the channel's handler keep the state alive after the
    // transport is gone.
    std::weak_ptr<State> weak = m_state;
    m_channel.setIncomingHandler([weak](PlatformMethodCall call) { return answerNative(weak, std::move(call)); });
    Json arguments = Json::object();
    arguments["lease"] = m_state->lease.toStdString();
    arguments["include_transactions"] = true;
    arguments["include_storefront"] = true;
    auto calling = m_channel.invoke(QStringLiteral("observe"), std::move(arguments));
    co_await std::move(calling);
}
