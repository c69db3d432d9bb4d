/*
 * Stores one boolean per account in the preferences and turns a refused write into an error the
 * user can be shown. Reading and writing both build the key with keyFor, and neither suspends.
 */
#include "stores/messages/shared_preferences_message_sound_preference_persistence.h"

#include "platform/storage/preferences_store.h"
#include "utils/client_error.h"

#include <QUrl>

SharedPreferencesMessageSoundPreferencePersistence::SharedPreferencesMessageSoundPreferencePersistence(
    std::shared_ptr<PreferencesStore> preferences)
    : m_preferences(std::move(preferences))
{
}

// The encoded bytes are plain ASCII, so the Latin-1 conversion loses nothing. The id "a/b" becomes
// "a%2Fb" after the prefix.
QString SharedPreferencesMessageSoundPreferencePersistence::keyFor(const QString &userId)
{
    // URI component encoding: everything but A-Z a-z 0-9 and - _ . ! ~ * ' ( ) is escaped.
    return kKeyPrefix + QString::fromLatin1(QUrl::toPercentEncoding(userId, QByteArrayLiteral("!~*'()")));
}

QCoro::Task<std::optional<bool>> SharedPreferencesMessageSoundPreferencePersistence::read(QString userId)
{
    co_return m_preferences->getBool(keyFor(userId));
}

QCoro::Task<void> SharedPreferencesMessageSoundPreferencePersistence::write(QString userId, bool enabled)
{
    if (!m_preferences->setBool(keyFor(userId), enabled))
        throw ClientError::chatShown(ClientError::Kind::Storage, kSaveFailedMessage);
    co_return;
}
