/*
 * Stores friend-list pages as JSON text in the preferences, each under a key built from the
 * account and a hash of the request. A write stores the page first and then the account's index,
 * whose order decides which page is evicted. Writes and removals read the index, change it and
 * store it back, so they share one queue with the account clear. A read goes straight to its page,
 * checks that it belongs to the request and queues a removal when it does not decode.
 */
#include "api/im/shared_preferences_friend_list_cache_store.h"

#include "async/serial_queue.h"
#include "platform/crypto/crypto.h"
#include "platform/storage/preferences_store.h"
#include "utils/clock.h"
#include "utils/json_read.h"
#include "utils/text.h"

#include <stdexcept>

namespace {

// The trailing underscore closes the account number: the prefix for account 1 does not match the
// keys of account 12. The index filter and clearAccount both depend on this.
QString friendCacheAccountPrefix(qint64 accountId)
{
    return QStringLiteral("nuvo_friend_list_cache_v1_") + QString::number(accountId) + QLatin1Char('_');
}

// Throwing ends the queued job at the refused step: later steps do not run, while changes already
// stored stay.
void friendCacheCheck(bool stored)
{
    if (!stored)
        throw std::runtime_error("friend list cache: the preferences refused the change");
}

// The keys of the account's index, in order; anything unreadable is an empty index.
QStringList friendCacheIndex(const PreferencesStore &preferences, qint64 accountId)
{
    const QString text
        = preferences.getString(SharedPreferencesFriendListCacheStore::indexKey(accountId)).value_or(QString());
    if (text.isEmpty())
        return {};
    Json list;
    // After an unreadable index the next write stores a fresh one holding just its own key. Pages
    // listed before stay in the preferences, outside eviction, until they are written again,
    // removed or cleared with the account.
    try {
        list = JsonRead::parse(text.toUtf8());
    } catch (...) {
        return {};
    }
    if (!list.is_array())
        return {};
    const QString prefix = friendCacheAccountPrefix(accountId);
    QStringList keys;
    for (const Json &element : list) {
        // Keys outside the account's prefix are skipped, so a damaged index cannot make eviction
        // delete another account's pages or unrelated preferences.
        const QString key = element.is_null() ? QString() : JsonRead::textForm(element);
        if (key.startsWith(prefix))
            keys.append(key);
    }
    return keys;
}

void friendCacheStoreIndex(PreferencesStore &preferences, qint64 accountId, const QStringList &keys)
{
    friendCacheCheck(preferences.setString(SharedPreferencesFriendListCacheStore::indexKey(accountId),
        JsonRead::dumpCompact(JsonRead::stringArray(keys))));
}

// A JSON integer, a number truncated, or a decimal text.
std::optional<qint64> friendCacheInteger(const Json &object, std::string_view key)
{
    return JsonRead::toInt(object, key);
}

// Returns a page or throws; read turns each throw into a cache miss and a removal.
std::optional<FriendListCacheEntry> friendCacheDecode(const QString &text, const FriendListCacheRequest &request)
{
    const Json stored = JsonRead::parse(text.toUtf8());
    if (!stored.is_object())
        throw std::runtime_error("cache must be object");
    const std::optional<QString> signature = JsonRead::optionalText(stored, "request_signature");
    // An absent field yields no value, which differs from the expected one and so counts as a
    // mismatch. The full signature is compared although its hash is already part of the key.
    if (friendCacheInteger(stored, "schema_version") != 1
        || friendCacheInteger(stored, "account_id") != request.accountId || signature != request.signature())
        throw std::runtime_error("cache identity mismatch");
    const Json *data = JsonRead::find(stored, "data");
    if (!data || !data->is_object())
        throw std::runtime_error("data must be object");
    const Json *items = JsonRead::find(*data, "items");
    // "list" is consulted only when "items" is absent or null. An "items" of another type, such as
    // a text, is refused even if "list" is a valid array.
    if (!items || items->is_null())
        items = JsonRead::find(*data, "list");
    if (!items || !items->is_array())
        throw std::runtime_error("items must be object list");
    // One element that is no object rejects the whole page rather than being skipped.
    for (const Json &item : *items) {
        if (!item.is_object())
            throw std::runtime_error("items must be object list");
    }
    FriendListCacheEntry entry;
    // The whole data object is kept, not just its items, so the page's other fields survive the
    // round trip.
    entry.data = *data;
    const QString etag = Text::trim(JsonRead::optionalText(stored, "etag").value_or(QString()));
    if (!etag.isEmpty())
        entry.etag = etag;
    return entry;
}

} // namespace

// This text is hashed into the key and also stored for comparison, so a change to its fields or
// form makes pages already stored miss. A limit of 20 and one of 50 are separate entries.
QString FriendListCacheRequest::signature() const
{
    return JsonRead::dumpCompact(Json { { "account_id", accountId }, { "keyword", JsonRead::toStd(keyword) },
        { "cursor", JsonRead::toStd(cursor) }, { "limit", limit } });
}

// The queue belongs to this instance, so index changes are ordered among the calls on one store.
SharedPreferencesFriendListCacheStore::SharedPreferencesFriendListCacheStore(
    std::shared_ptr<PreferencesStore> preferences, Clock &clock)
    : m_preferences(std::move(preferences))
    , m_clock(&clock)
    , m_queue(std::make_unique<SerialQueue>())
{
}

SharedPreferencesFriendListCacheStore::~SharedPreferencesFriendListCacheStore() = default;

// Hashing gives the last part a fixed length whatever the keyword and cursor contain, while the
// account stays readable for searches by prefix.
QString SharedPreferencesFriendListCacheStore::entryKey(const FriendListCacheRequest &request)
{
    return friendCacheAccountPrefix(request.accountId) + Crypto::sha256Hex(request.signature().toUtf8());
}

QString SharedPreferencesFriendListCacheStore::indexKey(qint64 accountId)
{
    return QStringLiteral("nuvo_friend_list_cache_index_v1_") + QString::number(accountId);
}

QCoro::Task<std::optional<FriendListCacheEntry>> SharedPreferencesFriendListCacheStore::read(
    FriendListCacheRequest request)
{
    const QString text = m_preferences->getString(entryKey(request)).value_or(QString());
    if (text.isEmpty())
        co_return std::nullopt;
    std::optional<FriendListCacheEntry> entry;
    try {
        entry = friendCacheDecode(text, request);
    } catch (...) {
    }
    if (entry)
        co_return entry;
    // Awaiting the removal means the miss is reported only after the page and its place in the
    // index are gone.
    auto removing = remove(request);
    co_await std::move(removing);
    co_return std::nullopt;
}

QCoro::Task<void> SharedPreferencesFriendListCacheStore::write(
    FriendListCacheRequest request, FriendListCacheEntry entry)
{
    // The job holds the preferences and copies of the arguments and calls only static members, so
    // it does not need the store itself.
    std::shared_ptr<PreferencesStore> preferences = m_preferences;
    // Taken before queueing, so waiting behind other jobs does not shift the saved time.
    const Instant savedAt = m_clock->now();
    auto job = [preferences, request, entry, savedAt]() -> QCoro::Task<void> {
        const QString key = entryKey(request);
        const Json stored { { "schema_version", 1 }, { "account_id", request.accountId },
            { "request_signature", JsonRead::toStd(request.signature()) }, { "etag", JsonRead::textOrNull(entry.etag) },
            { "data", entry.data }, { "saved_at", JsonRead::toStd(savedAt.toIsoUtc()) } };
        // The page goes in before the index, so a refused page is not listed.
        friendCacheCheck(preferences->setString(key, JsonRead::dumpCompact(stored)));
        QStringList index = friendCacheIndex(*preferences, request.accountId);
        // Removing before appending avoids duplicates and moves a rewritten page to the end: with
        // A, B, C held, writing B gives A, C, B. Reads do not change this order.
        index.removeAll(key);
        index.append(key);
        // With 128 keys held, a new one makes 129 and the first is evicted. The loop also shortens
        // an index that was longer still, and the key just appended is last, so it stays.
        while (index.size() > kMaxEntriesPerAccount)
            friendCacheCheck(preferences->remove(index.takeFirst()));
        friendCacheStoreIndex(*preferences, request.accountId, index);
        co_return;
    };
    auto queued = m_queue->enqueue(std::move(job));
    co_await std::move(queued);
}

QCoro::Task<void> SharedPreferencesFriendListCacheStore::remove(FriendListCacheRequest request)
{
    std::shared_ptr<PreferencesStore> preferences = m_preferences;
    auto job = [preferences, request]() -> QCoro::Task<void> {
        const QString key = entryKey(request);
        // If the preferences refuse this removal, the index still lists the page and a later write
        // can evict it.
        friendCacheCheck(preferences->remove(key));
        QStringList index = friendCacheIndex(*preferences, request.accountId);
        index.removeAll(key);
        friendCacheStoreIndex(*preferences, request.accountId, index);
        co_return;
    };
    auto queued = m_queue->enqueue(std::move(job));
    co_await std::move(queued);
}

QCoro::Task<void> SharedPreferencesFriendListCacheStore::clearAccount(qint64 accountId)
{
    std::shared_ptr<PreferencesStore> preferences = m_preferences;
    auto job = [preferences, accountId]() -> QCoro::Task<void> {
        const QString prefix = friendCacheAccountPrefix(accountId);
        // Goes by key prefix instead of the index, so it also reaches pages the index has lost.
        for (const QString &key : preferences->keys()) {
            if (key.startsWith(prefix))
                friendCacheCheck(preferences->remove(key));
        }
        // The index key does not start with the page prefix, so the loop above leaves it and it
        // needs its own removal.
        friendCacheCheck(preferences->remove(indexKey(accountId)));
        co_return;
    };
    auto queued = m_queue->enqueue(std::move(job));
    co_await std::move(queued);
}
