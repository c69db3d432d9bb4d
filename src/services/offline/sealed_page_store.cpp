/*
 * Encrypts page data into preferences entries and opens them again, with the key held apart in the
 * secure store. A write wraps the data with its save time, fetches or creates the scope's key,
 * seals, replaces the entry and then trims the scope. A read walks the same path backwards and
 * turns a failure at any step into none. Entries are found by name prefix, so writing, pruning and
 * clearing must build names the same way. Calls must not overlap: two first writes could otherwise
 * each create a key.
 */
#include "services/offline/sealed_page_store.h"

#include "platform/crypto/aes_gcm.h"
#include "platform/crypto/crypto.h"
#include "platform/storage/preferences_store.h"
#include "platform/storage/secure_store.h"
#include "utils/client_error.h"
#include "utils/clock.h"
#include "utils/json_read.h"

#include <exception>
#include <stdexcept>

namespace {

QByteArray associatedData(const QString &scope, const QString &key)
{
    // Sealing and opening must build the same bytes here, or authentication fails and the entry
    // reads as absent.
    return (scope + QLatin1Char(':') + key).toUtf8();
}

std::optional<QByteArray> decodeKey(const QString &stored)
{
    // Strict decoding refuses stray characters instead of skipping them, and the length check
    // keeps a truncated key away from the cipher.
    const auto decoded = QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != AesGcm::kKeySize)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace

SealedPageStore::SealedPageStore(PreferencesStore &preferences, SecureStore &secureStore, Clock &clock)
    : m_preferences(preferences)
    , m_secureStore(secureStore)
    , m_clock(clock)
{
}

QString SealedPageStore::entryPrefix(const QString &scope)
{
    return QStringLiteral("primary_display_v1.") + scope + QLatin1Char('.');
}

QString SealedPageStore::entryName(const QString &scope, const QString &key)
{
    // Hashing gives names of one length whatever the key contains. Changing the JSON quoting would
    // change the hash and orphan stored entries.
    const QString quoted = JsonRead::dumpCompact(Json(JsonRead::toStd(key)));
    return entryPrefix(scope) + Crypto::sha256Hex(quoted.toUtf8());
}

QString SealedPageStore::keyName(const QString &scope)
{
    return QStringLiteral("primary_display_key_v1.") + scope;
}

QCoro::Task<std::optional<Json>> SealedPageStore::read(QString scope, QString key)
{
    try {
        const std::optional<QString> text = m_preferences.getString(entryName(scope, key));
        if (!text)
            co_return std::nullopt;
        const std::optional<AesGcmSealed> sealed = AesGcmSealed::fromBase64(*text);
        if (!sealed)
            co_return std::nullopt;
        // A missing or damaged key makes every entry of the scope unreadable; they read as absent.
        const std::optional<QString> storedKey = co_await m_secureStore.read(keyName(scope));
        const std::optional<QByteArray> sealKey = storedKey ? decodeKey(*storedKey) : std::nullopt;
        if (!sealKey)
            co_return std::nullopt;
        const std::optional<QByteArray> plain = AesGcm::open(*sealKey, *sealed, associatedData(scope, key));
        if (!plain)
            co_return std::nullopt;
        const Json envelope = JsonRead::parse(*plain);
        const Json *saved = JsonRead::find(envelope, "saved");
        const Json *data = JsonRead::find(envelope, "data");
        if (!saved || !saved->is_string() || !data)
            co_return std::nullopt;
        const std::optional<Instant> savedAt = Instant::parseIso(JsonRead::fromStd(saved->get<std::string>()));
        if (!savedAt)
            co_return std::nullopt;
        // A negative age means the clock now stands before the save time. The upper limit is
        // inclusive: an entry exactly 720 hours old is still returned.
        const auto age = m_clock.now() - *savedAt;
        if (age < std::chrono::microseconds::zero() || age > kEntryLife)
            co_return std::nullopt;
        co_return *data;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> SealedPageStore::write(QString scope, QString key, Json data, std::function<bool()> isCurrent)
{
    // Checked before the secure store is touched, so an outdated write does not create a key.
    if (!isCurrent())
        co_return;
    Json envelope = Json::object();
    envelope["saved"] = JsonRead::toStd(m_clock.now().toIsoUtc());
    envelope["data"] = std::move(data);
    const QByteArray plaintext = JsonRead::dumpCompact(envelope).toUtf8();
    // The limit counts UTF-8 bytes of the whole envelope, including the save time, not just the
    // data.
    if (plaintext.size() > kMaxPlaintextBytes)
        co_return;

    const std::optional<QString> storedKey = co_await m_secureStore.read(keyName(scope));
    std::optional<QByteArray> sealKey;
    if (storedKey) {
        // A stored key that does not decode is refused rather than replaced: the key is never rotated.
        sealKey = decodeKey(*storedKey);
        if (!sealKey)
            throw std::runtime_error("Display cache key unreadable");
    } else {
        const QByteArray fresh = Crypto::randomBytes(AesGcm::kKeySize);
        // The new key is stored before an entry is sealed under it; if this throws, no entry is
        // left without its key.
        co_await m_secureStore.write(keyName(scope), QString::fromLatin1(fresh.toBase64()));
        sealKey = fresh;
    }
    const QString sealed = AesGcm::seal(*sealKey, plaintext, associatedData(scope, key)).toBase64();
    // The secure-store waits may have outlasted the account. Nothing suspends from here on, so
    // this answer holds for the whole replacement.
    if (!isCurrent())
        co_return;

    const QString name = entryName(scope, key);
    // Removing first moves a rewritten entry to the end of the store's key order, which the budget walks.
    if (!m_preferences.remove(name) || !m_preferences.setString(name, sealed))
        throw ClientError::pageCacheWrite();
    pruneScope(scope, name);
}

void SealedPageStore::pruneScope(const QString &scope, const QString &keptEntry)
{
    // The prefix ends in a dot, so pruning scope "1" does not touch entries of scope "12".
    const QString prefix = entryPrefix(scope);
    QStringList names;
    qint64 chars = 0;
    for (const QString &name : m_preferences.keys()) {
        if (!name.startsWith(prefix))
            continue;
        names.append(name);
        chars += m_preferences.getString(name).value_or(QString()).size();
    }
    qsizetype count = names.size();
    // Walks from the front of the key order until both budgets hold. With 202 small entries it
    // removes the first two other than the kept one, then stops at 200.
    for (const QString &name : std::as_const(names)) {
        if (count <= kMaxEntriesPerScope && chars <= kMaxCharsPerScope)
            break;
        if (name == keptEntry)
            continue;
        const qint64 length = m_preferences.getString(name).value_or(QString()).size();
        // The entry itself is stored; a store that now refuses removals is left for the next write to prune.
        if (!m_preferences.remove(name))
            break;
        --count;
        chars -= length;
    }
}

void SealedPageStore::remove(const QString &scope, const QString &key)
{
    if (!m_preferences.remove(entryName(scope, key)))
        throw ClientError::pageCacheWrite();
}

QCoro::Task<void> SealedPageStore::clearScope(QString scope)
{
    // The key's failure is held back, because throwing here would skip the removal of the entries
    // below.
    std::exception_ptr keyFailure;
    try {
        co_await m_secureStore.remove(keyName(scope));
    } catch (...) {
        keyFailure = std::current_exception();
    }
    const QString prefix = entryPrefix(scope);
    bool removed = true;
    for (const QString &name : m_preferences.keys()) {
        // The removal stands left of && so that it still runs after an earlier one was refused.
        if (name.startsWith(prefix))
            removed = m_preferences.remove(name) && removed;
    }
    if (keyFailure)
        std::rethrow_exception(keyFailure);
    if (!removed)
        throw ClientError::pageCacheWrite();
}
