#pragma once

#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class Clock;
class PreferencesStore;
class SecureStore;

// The page cache's stored entries: one preferences text per scope and key, sealed with AES-256-GCM under a
// per-scope key kept in the secure store. The entry is the standard Base64 of nonce | ciphertext | tag over the
// compact JSON {"saved": ISO-8601 UTC, "data": raw data}, bound to scope + ":" + key as associated data.
// Not queued itself: the cache runs every call on its own queue, one at a time.
class SealedPageStore final {
public:
    static constexpr qint64 kMaxPlaintextBytes = 2'097'152;
    static constexpr int kMaxEntriesPerScope = 200;
    static constexpr qint64 kMaxCharsPerScope = 20'971'520;
    static constexpr std::chrono::hours kEntryLife { 30 * 24 };

    SealedPageStore(PreferencesStore &preferences, SecureStore &secureStore, Clock &clock);

    // "primary_display_v1." + scope + "." (every entry of the scope starts with it).
    [[nodiscard]] static QString entryPrefix(const QString &scope);
    // The prefix and the SHA-256 of the key written as a JSON string.
    [[nodiscard]] static QString entryName(const QString &scope, const QString &key);
    // "primary_display_key_v1." + scope.
    [[nodiscard]] static QString keyName(const QString &scope);

    // The stored data, or none when absent, unreadable, sealed under another key or scope, without its key,
    // or saved more than 30 days ago or in the future. Never fails.
    [[nodiscard]] QCoro::Task<std::optional<Json>> read(QString scope, QString key);

    // Seals and stores the data (creating the scope's key on first use), then prunes the scope to its budget.
    // Stores nothing when the plaintext is too large or `isCurrent` turned false; throws ClientError::pageCacheWrite
    // when the preferences store refuses the entry, and a secure-store failure as it is.
    [[nodiscard]] QCoro::Task<void> write(QString scope, QString key, Json data, std::function<bool()> isCurrent);

    // Throws ClientError::pageCacheWrite when the preferences store refuses.
    void remove(const QString &scope, const QString &key);

    // Deletes the scope's key and every entry of the scope. The entries go even when deleting the key fails
    // (that failure is thrown afterwards), so that nothing of the account stays readable by accident.
    [[nodiscard]] QCoro::Task<void> clearScope(QString scope);

private:
    void pruneScope(const QString &scope, const QString &keptEntry);

    PreferencesStore &m_preferences;
    SecureStore &m_secureStore;
    Clock &m_clock;
};
