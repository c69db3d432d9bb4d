/*
 * Takes a purchase the server authorised through to a store transaction that is delivered and
 * linked to its intent, and sends journalled links again during recovery. A launch checks the
 * authorisation, the observation and the product, begins the attempt on the server, then buys,
 * delivers and links. The steps are coroutines over one shared State, which can stop being current
 * while they wait, so they ask it again afterwards. Under a fixed-window policy the link is
 * journalled before delivery and removed once the server acknowledges it. The confirmed,
 * unconfirmed and rejected sets hold the outcome per intent and attempt.
 */
#include "services/payment/apple_purchase_channel_adapter.h"

#include "api/client/api_exception.h"
#include "api/membership/apple_purchase_repository.h"
#include "api/membership/membership_purchase_repository.h"
#include "platform/channels/platform_channel_error.h"
#include "services/payment/apple_product_validation.h"
#include "services/payment/apple_purchase_channel_adapter_state.h"
#include "utils/client_error.h"
#include "utils/clock.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"

#include <QScopeGuard>

#include <algorithm>

namespace steps = AppleChannelSteps;
using LaunchState = ApplePurchaseChannelAdapter::State;

namespace {

[[noreturn]] void blockAppleLaunch(const char *code)
{
    throw applePurchaseBlockedError(QString::fromLatin1(code));
}

// What the launch reads of the server's authorization text.
struct AppleAuthorizationTerms {
    QString productId;
    QString appAccountToken;
    // Without a value when the server named no environment; the transport then leaves the
    // expectation out of the purchase call.
    std::optional<QString> environment;
    Json price;
};

// Text that is not a JSON object, a blank or missing id, or an unknown environment blocks the
// launch with apple_quote_invalid.
AppleAuthorizationTerms readAuthorizationTerms(const QString &text)
{
    // With exceptions switched off, malformed text gives a discarded value instead of a throw, so
    // it takes the same block as a non-object.
    const Json value = Json::parse(text.toStdString(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        blockAppleLaunch("apple_quote_invalid");
    AppleAuthorizationTerms terms;
    try {
        terms.productId = JsonRead::requireNonBlankString(value, "product_id");
        terms.appAccountToken = JsonRead::requireNonBlankString(value, "app_account_token");
    } catch (const JsonFormatError &) {
        blockAppleLaunch("apple_quote_invalid");
    }
    if (const Json *environment = JsonRead::findPresent(value, "environment")) {
        if (*environment != Json("sandbox") && *environment != Json("production"))
            blockAppleLaunch("apple_quote_invalid");
        terms.environment = JsonRead::stringOrNone(*environment);
    }
    // A missing price becomes null and is not refused here; the product validation receives it as
    // it is.
    terms.price = JsonRead::fieldOrNull(value, "price");
    return terms;
}

// The order is intent, then attempt. Both are QStrings, so a swapped pair would compile and simply
// never be found in the sets.
AppleTextPair appleAssociationOf(const PurchaseTransactionLink &link)
{
    return { link.intentId, link.attemptId };
}

// Gives -1 when no link has the transaction id. The index holds only until the cache changes, so
// look it up again after an await.
qsizetype cachedAppleLinkIndex(const LaunchState &state, const QString &transactionId)
{
    const auto found = std::find_if(state.linkCache.cbegin(), state.linkCache.cend(),
        [&transactionId](const PurchaseTransactionLink &link) { return link.transactionId == transactionId; });
    return found == state.linkCache.cend() ? -1 : found - state.linkCache.cbegin();
}

// Replacing in place keeps the cache at one link per transaction id: with T1 and T2 cached, a new
// T1 takes the old one's place, while T3 is appended.
void cacheAppleLink(LaunchState &state, const PurchaseTransactionLink &link)
{
    const qsizetype at = cachedAppleLinkIndex(state, link.transactionId);
    if (at >= 0)
        state.linkCache[at] = link;
    else
        state.linkCache.append(link);
}

// A rejection: the acknowledgement named another link, the reply was unreadable, or the server refused the
// link (400 or 409). Anything else leaves the link journalled for the next recovery.
void appleAssociationFailed(LaunchState &state, const PurchaseTransactionLink &link, std::exception_ptr failure)
{
    if (!state.current())
        return;
    bool rejection = false;
    // Rethrowing is how a stored exception is sorted by type. A business error with status 409
    // counts as a rejection; one with status 500 does not and changes none of the sets.
    try {
        std::rethrow_exception(failure);
    } catch (const ClientError &error) {
        rejection = isPaymentFailure(error, PaymentFailure::invalidAssociationAcknowledgement);
    } catch (const ApiException &error) {
        rejection = error.type() == ApiExceptionType::invalidResponse
            || (error.type() == ApiExceptionType::business && (error.statusCode() == 400 || error.statusCode() == 409));
    } catch (...) {
    }
    if (!rejection)
        return;
    // An association moves from confirmed to rejected, so it is not left in both. The cached link
    // stays, and a later recovery sends it again.
    state.confirmed.remove(appleAssociationOf(link));
    state.rejected.insert(appleAssociationOf(link));
}

// An optional without a value is unequal to any text, so a field read as none fails the comparison
// even if the expected text is empty.
bool appleAnswerHasText(const Json &object, const char *key, const QString &expected)
{
    return JsonRead::stringOrNone(object, key) == expected;
}

// Sends one link and, when the reply repeats all its ids with the state "linked", marks it
// confirmed and forgets it. A link of another scope is skipped silently. The operation id comes
// from the link, so a repeat after a failure carries the same one.
QCoro::Task<void> associateAppleLink(std::shared_ptr<LaunchState> state, PurchaseTransactionLink link)
{
    if (!state->current() || !(link.scope == state->with.scope))
        co_return;
    auto linking = state->with.repository->linkTransaction(link.intentId, link.operationId, link.attemptId, link.transactionId);
    const Json answer = co_await std::move(linking);
    // An answer that arrives after the session changed is dropped; the link stays journalled.
    if (!state->current())
        co_return;
    if (!appleAnswerHasText(answer, "state", QStringLiteral("linked")) || !appleAnswerHasText(answer, "operation_id", link.operationId)
        || !appleAnswerHasText(answer, "intent_id", link.intentId) || !appleAnswerHasText(answer, "attempt_id", link.attemptId)
        || !appleAnswerHasText(answer, "transaction_id", link.transactionId) || !appleAnswerHasText(answer, "order_id", link.orderId))
        // The server answered with something other than this very link, linked.
        throw paymentFormatError(PaymentFailure::invalidAssociationAcknowledgement,
            QStringLiteral("invalid transaction association acknowledgement"));
    // The sets change before the journal entry is removed. If the removal throws, the association
    // already counts as confirmed and the cached link remains for another recovery.
    state->confirmed.insert(appleAssociationOf(link));
    state->unconfirmed.remove(appleAssociationOf(link));
    state->rejected.remove(appleAssociationOf(link));
    auto removing = state->with.links->remove(link);
    co_await std::move(removing);
    if (!state->current())
        co_return;
    // The cache may have changed during the removal, so the index is found afresh, and a different
    // link now stored under this transaction id is kept.
    const qsizetype cached = cachedAppleLinkIndex(*state, link.transactionId);
    if (cached >= 0 && state->linkCache.at(cached).matches(link))
        state->linkCache.removeAt(cached);
}

// A failed association does not fail the caller: a launch still emits its observation, and a
// recovery goes on to the next link.
QCoro::Task<void> associateAppleLinkOrRecord(std::shared_ptr<LaunchState> state, PurchaseTransactionLink link)
{
    std::exception_ptr failure;
    try {
        auto associating = associateAppleLink(state, link);
        co_await std::move(associating);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        appleAssociationFailed(*state, link, failure);
}

// Has three outcomes: a link that is in the journal, a mismatch when the transaction already
// belongs to another purchase, or neither when the journal could not be read or written.
struct AppleNativeMapping {
    std::optional<PurchaseTransactionLink> link;
    bool mismatch = false;
};

// Finds or creates the link between the bought transaction and this authorisation and journals it.
// If T1 is already linked to intent I1 and the launch is for I2, the result is a mismatch and
// nothing is written. If it is linked to the same intent, attempt, order and product, that link is
// used again with its operation id.
QCoro::Task<AppleNativeMapping> captureAppleNativeMapping(
    std::shared_ptr<LaunchState> state, PurchaseLaunchAuthorization authorization, AppleSignedTransaction transaction)
{
    std::optional<PurchaseTransactionLink> found;
    const qsizetype cached = cachedAppleLinkIndex(*state, transaction.transactionId);
    if (cached >= 0)
        found = state->linkCache.at(cached);
    try {
        auto reading = state->with.links->read(state->with.scope);
        const QList<PurchaseTransactionLink> stored = co_await std::move(reading);
        for (const PurchaseTransactionLink &link : stored) {
            // A journalled link takes precedence over the cached one.
            if (link.transactionId == transaction.transactionId)
                found = link;
        }
    } catch (...) {
        // With an unreadable journal even a cached link is not returned, so this launch associates
        // nothing itself.
        co_return AppleNativeMapping {};
    }
    if (found
        && (found->intentId != authorization.intentId || found->attemptId != authorization.attemptId
            || found->orderId != authorization.orderId || found->productId != transaction.productId)) {
        if (state->current())
            cacheAppleLink(*state, *found);
        co_return AppleNativeMapping { std::nullopt, true };
    }
    const PurchaseTransactionLink link = found.value_or(PurchaseTransactionLink { state->with.scope,
        state->with.newOperationId(), authorization.intentId, authorization.attemptId, authorization.orderId,
        transaction.transactionId, transaction.productId });
    try {
        auto writing = state->with.links->write(link);
        co_await std::move(writing);
    } catch (...) {
        // A link that could not be journalled is not returned, so it is not sent to the server
        // without a stored copy to recover from.
        co_return AppleNativeMapping {};
    }
    // The journal write above does not depend on the session still being current; the cache update
    // does.
    if (!state->stopped && state->current())
        cacheAppleLink(*state, link);
    co_return AppleNativeMapping { link, false };
}

// Steps 9 to 16 of a launch: the native purchase and what follows it. Native refusals become blocks.
QCoro::Task<void> appleBuyAndLink(std::shared_ptr<LaunchState> state, PurchaseLaunchAuthorization authorization,
    AppleAuthorizationTerms terms, QString storefrontId, bool windowed)
{
    // Currency and minor units come from the authorised price and the storefront from the
    // validated product; they travel as expectations together with the purchase request.
    auto buying = state->with.transport->purchase(terms.appAccountToken,
        JsonRead::requireString(terms.price, "currency"), terms.environment, JsonRead::requireInt(terms.price, "minor_units"),
        storefrontId, terms.productId);
    const std::optional<AppleSignedTransaction> bought = co_await std::move(buying);
    // No transaction yet means the purchase is pending: nothing is journalled or delivered here.
    if (!bought)
        throw applePurchasePendingError();
    const AppleSignedTransaction transaction = *bought;
    // Clears the intent entry on every way out, including a delivery that throws. Removing an
    // entry that was never inserted does nothing.
    const auto forgetIntent = qScopeGuard([&state, &transaction] { state->launchIntents.remove(transaction.transactionId); });
    AppleNativeMapping mapping;
    // Journalling precedes both the session check and the delivery, so the link can be recovered
    // even if this launch goes no further.
    if (windowed) {
        auto capturing = captureAppleNativeMapping(state, authorization, transaction);
        mapping = co_await std::move(capturing);
    }
    if (!state->current())
        co_return;
    // Without a fixed window there is no journalled link; the intent id is instead kept under the
    // transaction id, and must be there before the delivery starts.
    if (!windowed)
        state->launchIntents.insert(transaction.transactionId, authorization.intentId);
    auto delivering = state->delivery->deliver(transaction);
    co_await std::move(delivering);
    const AppleTextPair association { authorization.intentId, authorization.attemptId };
    // The delivery reports through durableVerified, keyed by transaction and product. The
    // association then counts as unconfirmed until the link is acknowledged, unless it was
    // confirmed already.
    if (windowed && state->current() && state->durableVerified.contains({ transaction.transactionId, transaction.productId })) {
        if (!state->confirmed.contains(association))
            state->unconfirmed.insert(association);
        // If P1 was authorised but the transaction is for P2, the association is rejected, and the
        // check below keeps it from being sent.
        if (mapping.mismatch || transaction.productId != terms.productId)
            state->rejected.insert(association);
    }
    if (state->current() && mapping.link && transaction.productId == terms.productId) {
        auto associating = associateAppleLinkOrRecord(state, *mapping.link);
        co_await std::move(associating);
    }
    // Removed ahead of the scope guard so that the entry is gone before the listeners are told.
    state->launchIntents.remove(transaction.transactionId);
    if (state->current())
        steps::emitObservation(state, PurchaseChannelObservation { state->with.scope, authorization.orderId });
}

QCoro::Task<void> appleLaunchSteps(
    std::shared_ptr<LaunchState> state, PurchaseLaunchAuthorization authorization, std::function<bool()> confirmationStillCurrent)
{
    // Run again after each await that precedes the purchase, since the session or the confirmation
    // can lapse meanwhile. An empty confirmation callback counts as still valid.
    const auto guard = [&state, &confirmationStillCurrent] {
        if (!state->current() || (confirmationStillCurrent && !confirmationStillCurrent()))
            blockAppleLaunch("apple_purchase_not_started");
    };
    guard();
    // The expiry instant itself is too late: a quote expiring at 12:00:00 is refused at exactly
    // 12:00:00.
    if (!(state->with.clock->now() < authorization.expiresAt))
        blockAppleLaunch("apple_quote_invalid");
    const AppleAuthorizationTerms terms = readAuthorizationTerms(authorization.authorization);
    guard();
    // Observation has to be in place first, because the purchase request names the transport's
    // observation lease.
    try {
        auto observing = steps::ensureObservation(state);
        co_await std::move(observing);
    } catch (...) {
        blockAppleLaunch("apple_purchase_not_started");
    }
    guard();
    QList<Json> products;
    try {
        auto reading = state->with.transport->products();
        products = co_await std::move(reading);
    } catch (const PlatformChannelError &error) {
        // Known block codes keep their own meaning; other channel errors become
        // apple_product_unavailable. What is thrown in this handler is not caught by the catch-all
        // beside it.
        if (isApplePurchaseBlockCode(error.code()))
            throw applePurchaseBlockedError(error.code());
        blockAppleLaunch("apple_product_unavailable");
    } catch (...) {
        blockAppleLaunch("apple_product_unavailable");
    }
    guard();
    const Json product = validateAppleProductForPurchase(terms.price, terms.productId, products);
    const QString storefrontId = JsonRead::requireString(product, "storefront_id");
    const bool windowed = isFixedWindowIntentPolicy(authorization.intentPolicy);
    // The server must accept the attempt before the store is asked to buy; if this call fails, no
    // purchase is started.
    try {
        auto beginning = state->with.repository->beginAttempt(authorization.intentId, authorization.attemptId, windowed);
        co_await std::move(beginning);
    } catch (...) {
        blockAppleLaunch("apple_purchase_not_started");
    }
    // The last point at which a lapsed session or confirmation can still stop the launch before
    // the native purchase.
    guard();
    try {
        auto buying = appleBuyAndLink(state, authorization, terms, storefrontId, windowed);
        co_await std::move(buying);
    } catch (const PlatformChannelError &error) {
        if (isApplePurchaseBlockCode(error.code()))
            throw applePurchaseBlockedError(error.code());
        // The transport reports a cancelled purchase as this channel error. Codes that are neither
        // this nor a block code pass on unchanged.
        if (error.code() == QLatin1String("purchase_cancelled"))
            blockAppleLaunch("apple_purchase_cancelled");
        throw;
    }
}

} // namespace

// Gives callers one form of block: a ClientError carrying a block code is thrown anew from that
// code alone, while other failures leave as they came.
QCoro::Task<void> AppleChannelSteps::launchGuarded(
    std::shared_ptr<State> state, PurchaseLaunchAuthorization authorization, std::function<bool()> confirmationStillCurrent)
{
    try {
        auto launching = appleLaunchSteps(state, std::move(authorization), std::move(confirmationStillCurrent));
        co_await std::move(launching);
    } catch (const ClientError &failure) {
        const std::optional<QString> blocked = applePurchaseBlockCode(failure);
        if (!blocked)
            throw;
        throw applePurchaseBlockedError(*blocked);
    }
}

// Merges the journal into the cache, then associates the links one after another, stopping as soon
// as the session is no longer current.
QCoro::Task<void> AppleChannelSteps::recoverAssociations(std::shared_ptr<State> state)
{
    if (!state->current())
        co_return;
    try {
        auto reading = state->with.links->read(state->with.scope);
        const QList<PurchaseTransactionLink> stored = co_await std::move(reading);
        if (!state->current())
            co_return;
        for (const PurchaseTransactionLink &link : stored) {
            // Here the cached link wins: with T1 cached and T1 and T2 journalled, only T2 is
            // added.
            if (cachedAppleLinkIndex(*state, link.transactionId) < 0)
                state->linkCache.append(link);
        }
    } catch (...) {
        // An unreadable journal counts as holding no link; the cached ones are still associated.
    }
    // A successful association removes its link from the cache, so the loop walks a copy that does
    // not change beneath it.
    const QList<PurchaseTransactionLink> snapshot = state->linkCache;
    for (const PurchaseTransactionLink &link : snapshot) {
        if (!state->current())
            co_return;
        auto associating = associateAppleLinkOrRecord(state, link);
        co_await std::move(associating);
    }
}

// Takes the attempt id first, while the repository takes the intent id first; both are text, so
// the compiler would not notice a swap.
QCoro::Task<void> ApplePurchaseChannelAdapter::cancelUnstartedAttempt(QString attemptId, QString intentId) const
{
    // The local copy keeps the state alive in the coroutine even if the adapter is destroyed
    // during the request.
    const std::shared_ptr<State> state = m_state;
    if (!state->current())
        std::rethrow_exception(steps::sessionChanged());
    auto sending = state->with.repository->cancelUnstartedAttempt(intentId, attemptId);
    co_await std::move(sending);
}

QCoro::Task<void> ApplePurchaseChannelAdapter::recordWindowedAttemptOutcome(
    QString attemptId, QString intentId, QString outcome) const
{
    const std::shared_ptr<State> state = m_state;
    if (!state->current())
        std::rethrow_exception(steps::sessionChanged());
    // Other outcomes are refused before any request is sent. The session check comes earlier, so a
    // stale session is reported first.
    if (outcome != QLatin1String("user_cancelled") && outcome != QLatin1String("not_started"))
        throw ClientError(ClientError::Domain::Membership, ClientError::Kind::State, QStringLiteral("Invalid attempt outcome"), false);
    auto sending = state->with.repository->recordWindowedAttemptOutcome(intentId, attemptId, outcome);
    co_await std::move(sending);
}
