/*
 * Keeps one purchase or restore record per scope in the secure store, as JSON that is checked
 * again on each read. The public operations wrap a coroutine from the unnamed namespace in a
 * closure and queue it under the record's storage key, so its read, decision and write form one
 * turn among the operations on that key. The coroutines do no queueing themselves, so calling one
 * outside such a closure would let another operation slip in between its read and its write.
 */
#include "services/payment/purchase_journal.h"

#include "api/membership/membership_status.h"
#include "async/keyed_serial_queues.h"
#include "platform/storage/secure_store.h"
#include "utils/json_read.h"

#include <QHashFunctions>

namespace {

// The queues of the journal's storage keys, shared by every instance.
KeyedSerialQueues &purchaseJournalQueues()
{
    // Built on first use and then shared, since queues held per instance would let two journals on
    // one scope overwrite each other's changes.
    static KeyedSerialQueues queues;
    return queues;
}

template<typename T> QCoro::Task<T> onPurchaseJournalKey(QString key, std::function<QCoro::Task<T>()> action)
{
    return purchaseJournalQueues().run<T>(std::move(key), std::move(action));
}

Json purchaseJournalOptional(const std::optional<QString> &value)
{
    // None becomes an explicit null, so the member stays in the stored object.
    return value ? Json(JsonRead::toStd(*value)) : Json(nullptr);
}

QCoro::Task<std::optional<PurchaseJournalRecord>> readStoredRecord(std::shared_ptr<SecureStore> store, PurchaseJournalScope scope)
{
    auto reading = store->read(purchaseJournalStorageKey(scope));
    const std::optional<QString> text = co_await std::move(reading);
    if (!text)
        co_return std::nullopt;
    // Not JSON: the parser's format error. The record is never repaired by removing it.
    const Json value = Json::parse(text->toStdString(), nullptr, false);
    // With exceptions off, the parser returns a discarded value for bad text. That case leaves
    // here as JsonFormatError, while broken fields in valid JSON leave decode as the payment data
    // error, so callers can meet either.
    if (value.is_discarded())
        throw JsonFormatError("stored purchase journal is not JSON");
    co_return PurchaseJournalRecord::decode(value, scope);
}

QCoro::Task<void> storeRecord(std::shared_ptr<SecureStore> store, PurchaseJournalRecord record)
{
    // The key is taken from the record's own scope, so the key and the "scope" member inside the
    // value always agree.
    auto writing = store->write(purchaseJournalStorageKey(record.scope), QString::fromStdString(record.toJson().dump()));
    co_await std::move(writing);
}

QCoro::Task<PurchaseJournalRecord> writeKeepingCancellation(std::shared_ptr<SecureStore> store, PurchaseJournalRecord record)
{
    auto reading = readStoredRecord(store, record.scope);
    const std::optional<PurchaseJournalRecord> stored = co_await std::move(reading);
    // A stored cancellation outlasts late progress of the same launch. If cancellation_pending is
    // stored for attempt "a1", an incoming launch_requested for "a1" is dropped and the stored
    // record is written again and returned; a terminal record, or one for "a2", replaces it.
    // Callers should carry on with the returned record, not the one they passed.
    const bool keepStored = stored && stored->stage == QLatin1String(PurchaseJournalStage::kCancellationPending)
        && record.unresolved() && stored->sameLaunchAs(record);
    const PurchaseJournalRecord written = keepStored ? *stored : record;
    auto writing = storeRecord(store, written);
    co_await std::move(writing);
    co_return written;
}

QCoro::Task<void> markKnownCancellation(std::shared_ptr<SecureStore> store, PurchaseJournalRecord record, QString reason)
{
    // Without this check, a record with no attempt could match a stored one that has none either,
    // since none equals none.
    if (!record.attemptId)
        co_return;
    auto reading = readStoredRecord(store, record.scope);
    const std::optional<PurchaseJournalRecord> stored = co_await std::move(reading);
    // Only launch_requested can become a cancellation. A second call for the same launch finds
    // cancellation_pending and returns, so the first reason is kept.
    if (!stored || !stored->sameLaunchAs(record) || stored->stage != QLatin1String(PurchaseJournalStage::kLaunchRequested))
        co_return;
    // Built from the stored record, not the argument, so stored fields that sameLaunchAs ignores,
    // such as launchOperationId, are kept.
    PurchaseJournalRecord cancelled = *stored;
    cancelled.stage = QString::fromLatin1(PurchaseJournalStage::kCancellationPending);
    cancelled.cancellationReason = reason;
    auto writing = storeRecord(store, cancelled);
    co_await std::move(writing);
}

QCoro::Task<bool> adoptWhenResolved(std::shared_ptr<SecureStore> store, PurchaseJournalRecord record)
{
    auto reading = readStoredRecord(store, record.scope);
    const std::optional<PurchaseJournalRecord> stored = co_await std::move(reading);
    // Any unresolved record blocks adoption, even one equal to the argument; an absent or terminal
    // one gives way. A stored value that cannot be decoded throws above, so it is not overwritten.
    if (stored && stored->unresolved())
        co_return false;
    auto writing = storeRecord(store, record);
    co_await std::move(writing);
    co_return true;
}

} // namespace

PurchaseJournalScope::PurchaseJournalScope(QString accountId, QString environment, QString base)
    : m_accountId(std::move(accountId))
    , m_environment(std::move(environment))
    , m_base(std::move(base))
{
    // nlohmann's compact form escapes exactly the quotation mark, the reverse solidus and the controls below
    // U+0020 (\b \t \n \f \r, others as \u00XX), keeps "/" and writes non-ASCII text as itself.
    const Json triple = Json::array({ JsonRead::toStd(m_environment), JsonRead::toStd(m_base), JsonRead::toStd(m_accountId) });
    // The quoting keeps the parts apart: ["p","ab",""] and ["p","a","b"] give different keys,
    // though plain joining would make both "pab". The order and form of this text must stay fixed,
    // or records already stored would no longer be found. The replace handler substitutes invalid
    // UTF-8 instead of throwing.
    const QByteArray text = QByteArray::fromStdString(triple.dump(-1, ' ', false, Json::error_handler_t::replace));
    m_key = QString::fromLatin1(text.toBase64(QByteArray::Base64UrlEncoding));
}

PurchaseJournalScope PurchaseJournalScope::forSession(const std::optional<QString> &userId, const QString &apiBaseUrl)
{
    // Signed-out sessions on the same API base URL all share one journal key.
    return { userId.value_or(QString()), QStringLiteral("prod"), apiBaseUrl + QStringLiteral("|prod") };
}

size_t qHash(const PurchaseJournalScope &scope, size_t seed)
{
    // Equality compares the key alone, so hashing the key alone gives equal scopes equal hashes.
    return qHash(scope.key(), seed);
}

QString purchaseJournalStorageKey(const PurchaseJournalScope &scope)
{
    return QStringLiteral("membership_purchase_v1_") + scope.key();
}

void requireStoredJournalHeader(const Json &value, const PurchaseJournalScope &scope)
try {
    if (!value.is_object())
        throwMembershipPaymentDataError();
    const Json *version = JsonRead::findPresent(value, "version");
    if (!version || !JsonRead::numberEquals(*version, 1) || JsonRead::requireNonBlankString(value, "scope") != scope.key())
        throwMembershipPaymentDataError();
} catch (const JsonFormatError &) {
    // The try block spans the whole body, so a format error from the JSON readers surfaces as the
    // same payment data error as a wrong version or scope.
    throwMembershipPaymentDataError();
}

PurchaseJournalRecord PurchaseJournalRecord::copy(const Changes &changes) const
{
    PurchaseJournalRecord next = *this;
    // Because none means "keep", a copy cannot empty orderId or intentId; the launch fields can be
    // emptied only through clearLaunchAttempt.
    const auto take = [](std::optional<QString> &field, const std::optional<QString> &given) {
        if (given)
            field = given;
    };
    if (changes.stage)
        next.stage = *changes.stage;
    take(next.orderId, changes.orderId);
    take(next.intentId, changes.intentId);
    take(next.launchOperationId, changes.launchOperationId);
    take(next.attemptId, changes.attemptId);
    take(next.launchConfirmationRevision, changes.launchConfirmationRevision);
    take(next.cancellationReason, changes.cancellationReason);
    take(next.applePendingAttemptId, changes.applePendingAttemptId);
    // Has to follow the assignments above so that clearing wins: giving attemptId "a2" together
    // with clearLaunchAttempt still leaves no attempt.
    if (changes.clearLaunchAttempt) {
        next.launchOperationId.reset();
        next.attemptId.reset();
        next.launchConfirmationRevision.reset();
        next.cancellationReason.reset();
        next.applePendingAttemptId.reset();
    }
    return next;
}

bool PurchaseJournalRecord::sameLaunchAs(const PurchaseJournalRecord &other) const
{
    // Stage and launchOperationId are left out, so a record still counts as the same launch after
    // it moves on to another stage.
    return command.operationId() == other.command.operationId() && attemptId == other.attemptId
        && intentId == other.intentId && orderId == other.orderId;
}

Json PurchaseJournalRecord::toJson() const
{
    // The version must match the one requireStoredJournalHeader accepts; changing it here alone
    // would make each newly written record unreadable.
    Json value { { "version", 1 }, { "scope", JsonRead::toStd(scope.key()) },
        { "operation_id", JsonRead::toStd(command.operationId()) }, { "payload", command.payload() },
        { "stage", JsonRead::toStd(stage) }, { "order_id", purchaseJournalOptional(orderId) },
        { "intent_id", purchaseJournalOptional(intentId) }, { "launch_operation_id", purchaseJournalOptional(launchOperationId) },
        { "attempt_id", purchaseJournalOptional(attemptId) },
        { "launch_confirmation_revision", purchaseJournalOptional(launchConfirmationRevision) } };
    if (cancellationReason)
        value["cancellation_reason"] = JsonRead::toStd(*cancellationReason);
    if (applePendingAttemptId)
        value["apple_pending_attempt_id"] = JsonRead::toStd(*applePendingAttemptId);
    return value;
}

PurchaseJournalRecord PurchaseJournalRecord::decode(const Json &value, const PurchaseJournalScope &scope)
try {
    // Checked first, so a value of another version or scope is refused before its fields are
    // interpreted.
    requireStoredJournalHeader(value, scope);
    const QString operationId = JsonRead::requireNonBlankString(value, "operation_id");
    const Json &payload = JsonRead::requireObject(value, "payload");
    // The values are matched to the struct's fields by position. The ids share one type, so
    // reordering the fields would still compile but put ids in the wrong places. The stage only
    // has to be non-blank; it is not checked against the known names.
    PurchaseJournalRecord record { scope, PurchaseCommand(operationId, payload), JsonRead::requireNonBlankString(value, "stage"),
        JsonRead::nonBlankStringIfPresent(value, "order_id"), JsonRead::nonBlankStringIfPresent(value, "intent_id"),
        JsonRead::nonBlankStringIfPresent(value, "launch_operation_id"), JsonRead::nonBlankStringIfPresent(value, "attempt_id"),
        JsonRead::nonBlankStringIfPresent(value, "launch_confirmation_revision"),
        JsonRead::nonBlankStringIfPresent(value, "cancellation_reason"), JsonRead::nonBlankStringIfPresent(value, "apple_pending_attempt_id") };
    return record;
} catch (const JsonFormatError &) {
    throwMembershipPaymentDataError();
}

SecurePurchaseJournal::SecurePurchaseJournal(std::shared_ptr<SecureStore> store)
    : m_store(std::move(store))
{
}

// Reads take their turn as well, so a read queued after a write on the same key sees that write's
// result.
QCoro::Task<std::optional<PurchaseJournalRecord>> SecurePurchaseJournal::read(PurchaseJournalScope scope)
{
    const QString key = purchaseJournalStorageKey(scope);
    // The lambda is not a coroutine itself. It passes its captures by value to one that keeps its
    // own copies, so the running work does not depend on the closure staying alive.
    std::function<QCoro::Task<std::optional<PurchaseJournalRecord>>()> action
        = [store = m_store, scope] { return readStoredRecord(store, scope); };
    return onPurchaseJournalKey(key, std::move(action));
}

QCoro::Task<PurchaseJournalRecord> SecurePurchaseJournal::writePreservingCancellation(PurchaseJournalRecord record)
{
    const QString key = purchaseJournalStorageKey(record.scope);
    std::function<QCoro::Task<PurchaseJournalRecord>()> action
        = [store = m_store, record] { return writeKeepingCancellation(store, record); };
    return onPurchaseJournalKey(key, std::move(action));
}

// Finishes normally even when the stored record no longer matches, so success does not tell the
// caller that a cancellation was stored.
QCoro::Task<void> SecurePurchaseJournal::recordKnownCancellation(PurchaseJournalRecord record, QString reason)
{
    const QString key = purchaseJournalStorageKey(record.scope);
    std::function<QCoro::Task<void>()> action
        = [store = m_store, record, reason] { return markKnownCancellation(store, record, reason); };
    return onPurchaseJournalKey(key, std::move(action));
}

QCoro::Task<bool> SecurePurchaseJournal::adoptOriginalIfAvailable(PurchaseJournalRecord record)
{
    const QString key = purchaseJournalStorageKey(record.scope);
    // The check and the write share one queue turn, so of two competing unresolved records only
    // the first is adopted and the second gets false.
    std::function<QCoro::Task<bool>()> action = [store = m_store, record] { return adoptWhenResolved(store, record); };
    return onPurchaseJournalKey(key, std::move(action));
}

int SecurePurchaseJournal::busyKeyCount()
{
    return purchaseJournalQueues().busyKeyCount();
}
