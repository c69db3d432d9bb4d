/*
 * Keeps each account's notification preference as JSON text in the preferences store. A read that
 * finds bad JSON or another account's id removes the entry and answers none, just as for a missing
 * one. A write replaces the whole entry and turns a refused store into a ClientError.
 */
#include "stores/mine/shared_preferences_notification_preferences_cache_store.h"

#include "platform/storage/preferences_store.h"
#include "utils/client_error.h"
#include "utils/json.h"
#include "utils/json_read.h"

namespace {

// The entry's account id in its text form, as a JSON number or text would print it.
QString accountText(const Json &value)
{
    // Integers go first because is_number() holds for them too. 42 and "42" both give 42, while
    // 42.0 gives 42.0 and so fails the match in read().
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number())
        return QString::fromStdString(value.dump());
    return {};
}

} // namespace

SharedPreferencesNotificationPreferencesCacheStore::SharedPreferencesNotificationPreferencesCacheStore(
    std::shared_ptr<PreferencesStore> preferences)
    : m_preferences(std::move(preferences))
{
}

QString SharedPreferencesNotificationPreferencesCacheStore::keyFor(qint64 accountId)
{
    return QStringLiteral("nuvo_notification_preferences_v1_") + QString::number(accountId);
}

QCoro::Task<std::optional<InteractionLike::NotificationPreference>>
SharedPreferencesNotificationPreferencesCacheStore::read(qint64 accountId)
{
    const QString key = keyFor(accountId);
    const std::optional<QString> text = m_preferences->getString(key);
    if (!text || text->isEmpty())
        co_return std::nullopt;
    // Every exception in this block, the mismatch below included, ends in the catch, which removes
    // the entry and falls through to none, so callers see a cache miss instead of an error.
    try {
        const Json entry = JsonRead::parse(text->toUtf8());
        // The object and contains() checks must come before the lookup: on a const Json,
        // operator[] has no defined result for an absent key.
        if (!entry.is_object() || !entry.contains("account_id")
            || accountText(entry["account_id"]) != QString::number(accountId))
            throw std::runtime_error("notification preference cache mismatch");
        co_return InteractionLike::NotificationPreference::fromJson(entry);
    } catch (...) {
        (void)m_preferences->remove(key);
    }
    co_return std::nullopt;
}

QCoro::Task<void> SharedPreferencesNotificationPreferencesCacheStore::write(
    qint64 accountId, InteractionLike::NotificationPreference preference)
{
    Json entry = Json::object();
    entry["account_id"] = accountId;
    entry["key"] = preference.key.toStdString();
    entry["enabled"] = preference.enabled;
    entry["available"] = preference.available;
    entry["version"] = preference.version;
    // A refused write must reach the caller, unlike a failed removal, whose result is dropped.
    if (!m_preferences->setString(keyFor(accountId), QString::fromStdString(entry.dump())))
        throw ClientError(ClientError::Domain::UserCache, ClientError::Kind::Storage,
            QStringLiteral("notification preference cache write failed"), false);
    co_return;
}

QCoro::Task<void> SharedPreferencesNotificationPreferencesCacheStore::clearAccount(qint64 accountId)
{
    (void)m_preferences->remove(keyFor(accountId));
    co_return;
}
