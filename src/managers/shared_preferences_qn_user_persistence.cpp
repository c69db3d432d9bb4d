/*
 * Stores one JSON record per user id in the preferences and reads it back only while it is fresh.
 * Saving stamps the record with the clock's time, and loading judges its age by that stamp. Both
 * writing paths report closed preferences or a refused change as an error, while loading turns
 * every decoding failure into a missing record.
 */
#include "managers/shared_preferences_qn_user_persistence.h"

#include "platform/storage/preferences_store.h"
#include "utils/client_error.h"
#include "utils/clock.h"
#include "utils/json_read.h"
#include "utils/json_type_error.h"

#include <stdexcept>
#include <utility>

namespace {

// The opener is called for each operation, so preferences opened after construction are picked up.
std::shared_ptr<PreferencesStore> requireOpen(const SharedPreferencesQNUserPersistence::OpenPreferences &open)
{
    auto preferences = open ? open() : nullptr;
    if (!preferences)
        throw ClientError::userCacheStorage(QStringLiteral("Preferences are not open"));
    return preferences;
}

// Decodes a stored record; throws for anything that must not be shown.
QNUser decodeStored(const QString &text, const QString &userId, Instant now)
{
    const Json json = JsonRead::parse(text.toUtf8());
    if (!json.is_object())
        throw std::runtime_error("QNUser 必须是对象");
    const Json *savedAtField = JsonRead::find(json, "cache_saved_at");
    const QString savedAtText = savedAtField ? JsonRead::textForm(*savedAtField) : QString();
    const std::optional<Instant> savedAt = Instant::parseIso(savedAtText);
    // The window excludes its end: a record saved at 12:00:00 is accepted until just before
    // 12:15:00 and rejected at 12:15:00 exactly.
    if (!savedAt || *savedAt > now || now - *savedAt >= SharedPreferencesQNUserPersistence::kValidity)
        throw std::runtime_error("QNUser 缓存已过期");
    QNUser user = QNUser::fromJson(json);
    // Keeps a record stored under the wrong key from being shown as this user's profile.
    if (user.id != userId)
        throw std::runtime_error("用户缓存命名空间不一致");
    return user;
}

} // namespace

SharedPreferencesQNUserPersistence::SharedPreferencesQNUserPersistence(OpenPreferences open, Clock &clock)
    : m_open(std::move(open))
    , m_clock(&clock)
{
}

QString SharedPreferencesQNUserPersistence::keyFor(const QString &userId)
{
    return QStringLiteral("nuvo_qn_user_v1_") + userId;
}

// Nothing here suspends and a QCoro task starts at once, so the write is done when the call
// returns; a failure surfaces when the task is awaited.
QCoro::Task<void> SharedPreferencesQNUserPersistence::save(QNUser user) const
{
    const auto preferences = requireOpen(m_open);
    Json json = user.toJson();
    json["cache_saved_at"] = JsonRead::toStd(m_clock->now().toIsoUtc());
    if (!preferences->setString(keyFor(user.id), JsonRead::dumpCompact(json)))
        throw ClientError::userCacheStorage(QStringLiteral("Unable to persist the current user"));
    co_return;
}

QCoro::Task<void> SharedPreferencesQNUserPersistence::remove(QString userId) const
{
    const auto preferences = requireOpen(m_open);
    if (!preferences->remove(keyFor(userId)))
        throw ClientError::userCacheStorage(QStringLiteral("Unable to remove the cached user"));
    co_return;
}

QCoro::Task<std::optional<QNUser>> SharedPreferencesQNUserPersistence::load(QString userId) const
{
    // Unlike save and remove, a load treats closed preferences as an empty cache.
    const auto preferences = m_open ? m_open() : nullptr;
    if (!preferences)
        co_return std::nullopt;
    const QString key = keyFor(userId);
    const std::optional<QString> text = preferences->getString(key);
    if (!text || text->isEmpty())
        co_return std::nullopt;
    try {
        co_return decodeStored(*text, userId, m_clock->now());
    } catch (...) {
        // The result is ignored because the caller gets none either way.
        preferences->remove(key);
    }
    co_return std::nullopt;
}
