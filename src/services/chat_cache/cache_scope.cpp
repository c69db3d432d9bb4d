/*
 * Derives cache keys in a chain: the namespace goes into the account scope, and that scope into
 * the chat binding. A change at one level therefore changes every key below it.
 */
#include "services/chat_cache/cache_scope.h"

#include "config/app_config.h"
#include "models/im/im_session.h"
#include "platform/crypto/crypto.h"
#include "utils/json.h"
#include "utils/json_read.h"

namespace {

// Hashing a JSON array keeps the field borders: "ab", "c" and "a", "bc" give different input,
// where plain joining would not. The order of the fields is part of the key.
QString hashOf(const Json &array)
{
    return Crypto::sha256Hex(JsonRead::dumpCompact(array).toUtf8());
}

} // namespace

namespace CacheScope {

QString cacheNamespace(const AppConfig &config)
{
    return config.environment + QLatin1Char(':') + config.apiBaseUrl();
}

QString accountScope(const QString &cacheNamespace, const QString &userId)
{
    return hashOf(Json::array({ JsonRead::toStd(cacheNamespace), JsonRead::toStd(userId) }));
}

QString chatBinding(const QString &accountScope, const ImSession &session)
{
    return hashOf(Json::array({ JsonRead::toStd(accountScope), JsonRead::toStd(session.environment), session.sdkAppId,
        JsonRead::toStd(session.imUserId) }));
}

} // namespace CacheScope
