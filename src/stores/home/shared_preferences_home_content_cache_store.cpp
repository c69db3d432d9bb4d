/*
 * Stores home content as one JSON text per account and checks it again on the way out. The three
 * operations wrap their work in a job that captures its inputs by value, put it on the one serial
 * queue and await it, so a read that removes a bad entry can't cut into a write. Validation
 * reports by throwing; read() turns any such throw into a removal and an empty result, while a
 * refused preference change goes on to the caller.
 */
#include "stores/home/shared_preferences_home_content_cache_store.h"

#include "async/serial_queue.h"
#include "platform/storage/preferences_store.h"
#include "stores/home/home_content_cache_json.h"
#include "utils/clock.h"
#include "utils/json_read.h"
#include "utils/text.h"

#include <stdexcept>

namespace {

// Written into new entries and required on reading, so raising it makes older entries read as none
// and be removed. It is independent of the "v1" in the key.
constexpr int kHomeCacheSchemaVersion = 2;
// Tolerance for a clock that was set back: at 12:00:00 an entry saved at 12:01:00 still passes,
// one saved at 12:01:01 does not.
constexpr std::chrono::seconds kHomeCacheFutureSlack { 60 };

void homeCacheCheck(bool stored)
{
    if (!stored)
        throw std::runtime_error("home content cache: the preferences refused the change");
}

// The entry's content; throws on the first failed check (the texts are for the code only).
HomeContent homeCacheValidated(const QString &text, const QString &accountId, Instant now)
{
    Json stored;
    try {
        stored = JsonRead::parse(text.toUtf8());
    } catch (...) {
        throw std::runtime_error("cache must be object");
    }
    if (!stored.is_object())
        throw std::runtime_error("cache must be object");
    const Json *account = JsonRead::find(stored, "account_id");
    if (JsonRead::toInt(stored, "schema_version") != kHomeCacheSchemaVersion || !account
        || JsonRead::textForm(*account) != accountId)
        throw std::runtime_error("cache identity mismatch");
    // A missing or unreadable time counts as expired. The limit is inclusive: an entry saved at
    // 12:00:00 still passes at exactly 12:15:00.
    const std::optional<QString> savedText = JsonRead::optionalText(stored, "saved_at");
    const std::optional<Instant> savedAt = savedText ? Instant::parseIso(*savedText) : std::nullopt;
    if (!savedAt || now - *savedAt > SharedPreferencesHomeContentCacheStore::kMaxAge)
        throw std::runtime_error("cache expired");
    if (*savedAt > now + kHomeCacheFutureSlack)
        throw std::runtime_error("cache timestamp invalid");
    const Json *content = JsonRead::find(stored, "content");
    if (!content || !content->is_object())
        throw std::runtime_error("content must be object");
    return HomeContentCacheJson::decode(*content);
}

} // namespace

SharedPreferencesHomeContentCacheStore::SharedPreferencesHomeContentCacheStore(
    std::shared_ptr<PreferencesStore> preferences, Clock &clock)
    : m_preferences(std::move(preferences))
    , m_clock(&clock)
    , m_queue(std::make_unique<SerialQueue>())
{
}

// Defined here because the header only forward-declares SerialQueue, and the unique_ptr needs the
// full type to delete it.
SharedPreferencesHomeContentCacheStore::~SharedPreferencesHomeContentCacheStore() = default;

QString SharedPreferencesHomeContentCacheStore::entryKey(const QString &accountId)
{
    return QStringLiteral("nuvo_home_content_cache_v1_") + Text::trim(accountId);
}

QCoro::Task<std::optional<HomeContent>> SharedPreferencesHomeContentCacheStore::read(QString accountId)
{
    // The job works on these copies and not on the members, and shares ownership of the
    // preferences.
    std::shared_ptr<PreferencesStore> preferences = m_preferences;
    Clock *clock = m_clock;
    auto job = [preferences, clock, accountId]() -> QCoro::Task<std::optional<HomeContent>> {
        const QString account = Text::trim(accountId);
        if (account.isEmpty())
            co_return std::nullopt;
        const QString key = entryKey(account);
        const QString text = preferences->getString(key).value_or(QString());
        if (text.isEmpty())
            co_return std::nullopt;
        try {
            co_return homeCacheValidated(text, account, clock->now());
        } catch (...) {
        }
        // Outside the try block on purpose: inside it, the catch-all would swallow a refused
        // removal.
        homeCacheCheck(preferences->remove(key));
        co_return std::nullopt;
    };
    auto queued = m_queue->enqueue(std::move(job));
    co_return co_await std::move(queued);
}

QCoro::Task<void> SharedPreferencesHomeContentCacheStore::write(QString accountId, HomeContent content)
{
    std::shared_ptr<PreferencesStore> preferences = m_preferences;
    Clock *clock = m_clock;
    auto job = [preferences, clock, accountId, content]() -> QCoro::Task<void> {
        const QString account = Text::trim(accountId);
        if (account.isEmpty())
            co_return;
        const Instant now = clock->now();
        Json stored = Json::object();
        stored["schema_version"] = kHomeCacheSchemaVersion;
        stored["account_id"] = JsonRead::toStd(account);
        stored["saved_at"] = JsonRead::toStd(Instant::fromMillis(now.toMillis()).toIsoUtc());
        stored["content"] = HomeContentCacheJson::encode(content);
        // The entry is replaced in one call after encoding, so an encoding that throws leaves the
        // old entry in place.
        homeCacheCheck(preferences->setString(entryKey(account), JsonRead::dumpCompact(stored)));
    };
    auto queued = m_queue->enqueue(std::move(job));
    co_await std::move(queued);
}

QCoro::Task<void> SharedPreferencesHomeContentCacheStore::clearAccount(QString accountId)
{
    std::shared_ptr<PreferencesStore> preferences = m_preferences;
    auto job = [preferences, accountId]() -> QCoro::Task<void> {
        const QString account = Text::trim(accountId);
        if (!account.isEmpty())
            homeCacheCheck(preferences->remove(entryKey(account)));
        co_return;
    };
    auto queued = m_queue->enqueue(std::move(job));
    co_await std::move(queued);
}
