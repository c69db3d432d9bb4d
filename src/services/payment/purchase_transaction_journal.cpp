/*
 * Persists purchase transaction links in the secure store as one JSON document per scope. The
 * public methods work out the scope's storage key and queue a closure under it; the coroutines in
 * the anonymous namespace then do the reading and rewriting inside that turn. Adding and dropping
 * are both read-modify-write over the whole list, so those coroutines must run inside a turn: two
 * interleaved edits would each write back a list without the other's change.
 */
#include "services/payment/purchase_transaction_journal.h"

#include "api/membership/membership_status.h"
#include "platform/storage/secure_store.h"
#include "async/keyed_serial_queues.h"
#include "utils/client_error.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"

#include <algorithm>

namespace {

// One set of queues for the process, built on first use. Its keys name a scope and not a store, so
// journals over different stores also wait for each other on the same scope.
KeyedSerialQueues &transactionLinkQueues()
{
    static KeyedSerialQueues queues;
    return queues;
}

// A missing value is an empty list, but one bad element fails the whole read, so no caller
// mistakes a partial list for the full one and writes it back.
QCoro::Task<QList<PurchaseTransactionLink>> readStoredTransactionLinks(std::shared_ptr<SecureStore> store, PurchaseJournalScope scope)
{
    auto reading = store->read(purchaseTransactionLinkStorageKey(scope));
    const std::optional<QString> text = co_await std::move(reading);
    if (!text)
        co_return QList<PurchaseTransactionLink>();
    // With exceptions switched off, malformed text comes back as a discarded value, which has to
    // be tested before any member is looked up.
    const Json value = Json::parse(text->toStdString(), nullptr, false);
    if (value.is_discarded())
        throw JsonFormatError("stored transaction links are not JSON");
    QList<PurchaseTransactionLink> links;
    // Checked before the links are decoded and outside the try block, so an error from the header
    // check reaches the caller unchanged.
    requireStoredJournalHeader(value, scope);
    try {
        for (const Json &element : JsonRead::requireArray(value, "links"))
            links.append(PurchaseTransactionLink::decode(element, scope));
    } catch (const JsonFormatError &) {
        throwMembershipPaymentDataError();
    }
    co_return links;
}

// Replaces the scope's whole document. An empty list is still written, with "links" as an empty
// array.
QCoro::Task<void> storeTransactionLinks(std::shared_ptr<SecureStore> store, PurchaseJournalScope scope, QList<PurchaseTransactionLink> links)
{
    Json list = Json::array();
    for (const PurchaseTransactionLink &link : links)
        list.push_back(link.toJson());
    const Json value { { "version", 1 }, { "scope", JsonRead::toStd(scope.key()) }, { "links", std::move(list) } };
    auto writing = store->write(purchaseTransactionLinkStorageKey(scope), QString::fromStdString(value.dump()));
    co_await std::move(writing);
}

QCoro::Task<void> addTransactionLink(std::shared_ptr<SecureStore> store, PurchaseTransactionLink link)
{
    auto reading = readStoredTransactionLinks(store, link.scope);
    QList<PurchaseTransactionLink> links = co_await std::move(reading);
    // The transaction id alone decides whether an entry exists. With T1 stored for order A,
    // writing the same link again returns without touching the store, T1 for order B throws, and
    // T2 for order A is appended.
    const auto same = std::find_if(links.cbegin(), links.cend(),
        [&link](const PurchaseTransactionLink &stored) { return stored.transactionId == link.transactionId; });
    if (same != links.cend()) {
        if (same->matches(link))
            co_return;
        throw ClientError(ClientError::Domain::Membership, ClientError::Kind::State,
            QStringLiteral("Transaction association changed"), false);
    }
    links.append(link);
    auto writing = storeTransactionLinks(store, link.scope, std::move(links));
    co_await std::move(writing);
}

QCoro::Task<void> dropTransactionLink(std::shared_ptr<SecureStore> store, PurchaseTransactionLink link)
{
    auto reading = readStoredTransactionLinks(store, link.scope);
    QList<PurchaseTransactionLink> links = co_await std::move(reading);
    // Compares the whole link, so a link that shares only the transaction id stays in the list. If
    // the read above throws, the write is not reached and the stored text stays as it was.
    links.removeIf([&link](const PurchaseTransactionLink &stored) { return stored.matches(link); });
    auto writing = storeTransactionLinks(store, link.scope, std::move(links));
    co_await std::move(writing);
}

} // namespace

// The operation id counts too: a link rebuilt for the same transaction with a new operation id
// does not match, so adding it is refused and dropping it removes nothing.
bool PurchaseTransactionLink::matches(const PurchaseTransactionLink &other) const
{
    return scope == other.scope && operationId == other.operationId && intentId == other.intentId
        && attemptId == other.attemptId && orderId == other.orderId && transactionId == other.transactionId
        && productId == other.productId;
}

Json PurchaseTransactionLink::toJson() const
{
    return Json { { "operation_id", JsonRead::toStd(operationId) }, { "intent_id", JsonRead::toStd(intentId) },
        { "attempt_id", JsonRead::toStd(attemptId) }, { "order_id", JsonRead::toStd(orderId) },
        { "transaction_id", JsonRead::toStd(transactionId) }, { "product_id", JsonRead::toStd(productId) } };
}

// The function-level handler turns a missing or blank member into the payment data error. It has
// no return of its own, so it relies on the helper always throwing.
PurchaseTransactionLink PurchaseTransactionLink::decode(const Json &value, const PurchaseJournalScope &scope)
try {
    if (!value.is_object())
        throwMembershipPaymentDataError();
    return PurchaseTransactionLink { scope, JsonRead::requireNonBlankString(value, "operation_id"), JsonRead::requireNonBlankString(value, "intent_id"),
        JsonRead::requireNonBlankString(value, "attempt_id"), JsonRead::requireNonBlankString(value, "order_id"),
        JsonRead::requireNonBlankString(value, "transaction_id"), JsonRead::requireNonBlankString(value, "product_id") };
} catch (const JsonFormatError &) {
    throwMembershipPaymentDataError();
}

// Names both the stored value and the queue that guards it. Changing the prefix would leave lists
// already stored out of reach.
QString purchaseTransactionLinkStorageKey(const PurchaseJournalScope &scope)
{
    return QStringLiteral("membership_transaction_links_v1_") + scope.key();
}

SecurePurchaseTransactionJournal::SecurePurchaseTransactionJournal(std::shared_ptr<SecureStore> store)
    : m_store(std::move(store))
{
}

// Reads take a turn as well, so a read issued after a write sees its result. The lambda is no
// coroutine itself: it passes copies into the coroutine's parameters, which then own them, and
// this journal is not used again.
QCoro::Task<QList<PurchaseTransactionLink>> SecurePurchaseTransactionJournal::read(PurchaseJournalScope scope) const
{
    const QString key = purchaseTransactionLinkStorageKey(scope);
    std::function<QCoro::Task<QList<PurchaseTransactionLink>>()> action
        = [store = m_store, scope] { return readStoredTransactionLinks(store, scope); };
    return transactionLinkQueues().run(key, std::move(action));
}

QCoro::Task<void> SecurePurchaseTransactionJournal::write(PurchaseTransactionLink link) const
{
    const QString key = purchaseTransactionLinkStorageKey(link.scope);
    std::function<QCoro::Task<void>()> action = [store = m_store, link] { return addTransactionLink(store, link); };
    return transactionLinkQueues().run(key, std::move(action));
}

QCoro::Task<void> SecurePurchaseTransactionJournal::remove(PurchaseTransactionLink link) const
{
    const QString key = purchaseTransactionLinkStorageKey(link.scope);
    std::function<QCoro::Task<void>()> action = [store = m_store, link] { return dropTransactionLink(store, link); };
    return transactionLinkQueues().run(key, std::move(action));
}

int SecurePurchaseTransactionJournal::busyKeyCount()
{
    return transactionLinkQueues().busyKeyCount();
}
