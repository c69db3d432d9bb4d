/*
 * Keeps the pending command of a support form as one JSON record in the secure store and accepts
 * it back only for the form it was written for. Account, API scope and form are folded into one
 * key that names the record, selects its queue and is repeated inside the record for checking.
 * Reading, writing and removing under one key take turns, whichever journal instance issued them.
 * The providers at the end connect the journal to a store.
 */
#include "services/payment/support_journal.h"

#include "async/keyed_serial_queues.h"
#include "platform/storage/in_memory_secure_store.h"
#include "platform/storage/secure_store.h"
#include "providers/ref.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"

#include <QHashFunctions>

namespace {

// Storage keys to their queues of operations, shared by every journal instance.
KeyedSerialQueues &supportJournalQueues()
{
    static KeyedSerialQueues queues;
    return queues;
}

// Callers name T themselves: it cannot be deduced from a lambda, but once it is given the lambda
// converts to the std::function.
template<typename T> QCoro::Task<T> inSupportJournalTurn(QString key, std::function<QCoro::Task<T>()> action)
{
    return supportJournalQueues().run<T>(std::move(key), std::move(action));
}

// A missing value becomes an explicit null, which keeps array positions meaningful: order "7"
// gives ["7",null], while request "7" gives [null,"7"].
Json supportOptionalJson(const std::optional<QString> &value)
{
    return value ? Json(JsonRead::toStd(*value)) : Json(nullptr);
}

// No spaces or line breaks, and invalid UTF-8 is replaced where the default would throw. Scope
// keys are built from this text, so a change of format would change them and lose track of stored
// records.
QString supportCompact(const Json &value)
{
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Looks for unknown members only; an empty object passes, and required members are checked by the
// caller.
bool supportKeysWithin(const Json &payload, std::initializer_list<const char *> allowed)
{
    for (auto it = payload.begin(); it != payload.end(); ++it) {
        bool known = false;
        for (const char *name : allowed)
            known = known || it.key() == name;
        if (!known)
            return false;
    }
    return true;
}

// Every rule a stored record breaks, a JSON one included, is the support data error.
SupportCommand decodeSupportRecord(const Json &value, const SupportJournalScope &scope)
try {
    if (!value.is_object())
        throwMembershipSupportDataError();
    // The record repeats its scope key, so a record that was written for another account, server
    // or form is refused even if it is found under this key.
    if (JsonRead::requireInt(value, "version") != 1 || JsonRead::requireString(value, "scope") != scope.key())
        throwMembershipSupportDataError();
    const Json &payload = JsonRead::requireObject(value, "payload");
    const QString operation = JsonRead::requireNonEmptyString(payload, "operation_id", "support operation id");
    const QString text = JsonRead::requireString(payload, "message");
    const Json &kind = JsonRead::fieldOrNull(value, "kind");
    const SupportFormKey &form = scope.formKey();
    // A create record met by a form with a request id skips this branch and fails the append check
    // below, because its kind is not the append one.
    if (kind == SupportWire::kCreateKind && !form.requestId()) {
        const std::optional<QString> topic = JsonRead::stringOrNone(payload, "topic");
        const std::optional<SupportTopic> known = topic ? SupportWire::topicFromWire(*topic) : std::nullopt;
        const std::optional<QString> orderId = JsonRead::optionalStringStrict(payload, "order_id");
        if (!known || !supportKeysWithin(payload, { "operation_id", "topic", "message", "order_id" }))
            throwMembershipSupportDataError();
        // A form opened for order A accepts only a record naming A, and a missing order_id fails
        // too. A form without an order accepts a record with or without one.
        if (form.orderId() && orderId != form.orderId())
            throwMembershipSupportDataError();
        return SupportCommand::create(text, operation, orderId, *known);
    }
    // The order of the tests matters: the form's request id is known to be present before it is
    // dereferenced for the comparison.
    if (kind != SupportWire::kAppendKind || !form.requestId()
        || JsonRead::requireString(value, "request_id") != *form.requestId()
        || !supportKeysWithin(payload, { "operation_id", "version", "message" }))
        throwMembershipSupportDataError();
    // This version comes from the payload and belongs to the command; it is separate from the
    // record's own version, which must be 1.
    return SupportCommand::append(text, operation, *form.requestId(), JsonRead::requireInt(payload, "version"));
} catch (const JsonFormatError &) {
    throwMembershipSupportDataError();
}

} // namespace

// The key is built from the members, as the parameters have already been moved from. The members
// must therefore stay declared before m_key.
SupportFormKey::SupportFormKey(std::optional<QString> orderId, std::optional<QString> requestId)
    : m_orderId(std::move(orderId))
    , m_requestId(std::move(requestId))
    , m_key(supportCompact(Json::array({ supportOptionalJson(m_orderId), supportOptionalJson(m_requestId) })))
{
}

// Hashes the same text that operator== compares, so equal keys have equal hashes.
size_t qHash(const SupportFormKey &key, size_t seed)
{
    return qHash(key.key(), seed);
}

// The form key is itself JSON text and goes into the array as a string. Base64 then leaves
// letters, digits, "-", "_" and "=" in the storage key, with no quotes or brackets.
SupportJournalScope::SupportJournalScope(QString account, const QString &apiBaseUrl, SupportFormKey formKey)
    : m_account(std::move(account))
    , m_apiScope(apiBaseUrl + QStringLiteral("|prod"))
    , m_formKey(std::move(formKey))
{
    const Json quad = Json::array({ "prod", JsonRead::toStd(m_apiScope), JsonRead::toStd(m_account),
        JsonRead::toStd(m_formKey.key()) });
    m_key = QString::fromLatin1(supportCompact(quad).toUtf8().toBase64(QByteArray::Base64UrlEncoding));
}

QString supportJournalStorageKey(const SupportJournalScope &scope)
{
    return QStringLiteral("membership_support_v1_") + scope.key();
}

SecureSupportJournal::SecureSupportJournal(std::shared_ptr<SecureStore> store)
    : m_store(std::move(store))
{
}

// Must stay in step with decodeSupportRecord, which checks these members when the record is read
// back.
QString SecureSupportJournal::recordText(const SupportJournalScope &scope, const SupportCommand &command)
{
    Json record = Json::object();
    record["version"] = 1;
    record["scope"] = JsonRead::toStd(scope.key());
    record["kind"] = JsonRead::toStd(command.kind());
    record["request_id"] = supportOptionalJson(command.requestId());
    record["payload"] = command.payload();
    return supportCompact(record);
}

// The store pointer is copied out first, and nothing after the first co_await uses this object.
QCoro::Task<std::optional<SupportCommand>> SecureSupportJournal::read(SupportJournalScope scope)
{
    std::shared_ptr<SecureStore> store = m_store;
    auto turn = inSupportJournalTurn<std::optional<SupportCommand>>(supportJournalStorageKey(scope),
        [store, scope]() -> QCoro::Task<std::optional<SupportCommand>> {
            // The lambda is a coroutine and uses its captured scope after the wait, so the queue
            // has to keep the closure alive until the task ends.
            auto reading = store->read(supportJournalStorageKey(scope));
            const std::optional<QString> text = co_await std::move(reading);
            if (!text)
                co_return std::nullopt;
            const Json value = Json::parse(text->toStdString(), nullptr, false);
            // Text that is not JSON gives a JsonFormatError, whereas a well-formed record that
            // breaks a rule gives the support data error; callers can meet both.
            if (value.is_discarded())
                throw JsonFormatError("stored support journal record is not JSON");
            co_return decodeSupportRecord(value, scope);
        });
    co_return co_await std::move(turn);
}

QCoro::Task<void> SecureSupportJournal::write(SupportJournalScope scope, SupportCommand command)
{
    std::shared_ptr<SecureStore> store = m_store;
    // The text is fixed before the turn is queued. The write then replaces an earlier record
    // without reading it, even an unreadable one.
    const QString text = recordText(scope, command);
    auto turn = inSupportJournalTurn<void>(supportJournalStorageKey(scope), [store, scope, text]() -> QCoro::Task<void> {
        auto writing = store->write(supportJournalStorageKey(scope), text);
        co_await std::move(writing);
    });
    co_await std::move(turn);
}

// Removes whatever the scope holds without comparing it to a command, so a remove issued after a
// newer write drops the newer command.
QCoro::Task<void> SecureSupportJournal::remove(SupportJournalScope scope)
{
    std::shared_ptr<SecureStore> store = m_store;
    auto turn = inSupportJournalTurn<void>(supportJournalStorageKey(scope), [store, scope]() -> QCoro::Task<void> {
        auto removing = store->remove(supportJournalStorageKey(scope));
        co_await std::move(removing);
    });
    co_await std::move(turn);
}

int SecureSupportJournal::busyKeyCount()
{
    return supportJournalQueues().busyKeyCount();
}

const Provider<std::shared_ptr<SecureStore>> membershipSecureStoreProvider(
    "membershipSecureStoreProvider", [](Ref &) -> std::shared_ptr<SecureStore> {
        return std::make_shared<InMemorySecureStore>();
    });

// Watching the store provider gives the journal the store its container supplies; the queues
// remain common to all containers.
const Provider<std::shared_ptr<SupportJournal>> membershipSupportJournalProvider(
    "membershipSupportJournalProvider", [](Ref &ref) -> std::shared_ptr<SupportJournal> {
        return std::make_shared<SecureSupportJournal>(ref.watch(membershipSecureStoreProvider));
    });
