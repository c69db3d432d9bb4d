/*
 * Joins the environment and API address into a namespace, and hashes that with a user id into one
 * storage key.
 */
#include "services/offline/account_scope.h"

#include "config/app_config.h"
#include "platform/crypto/crypto.h"
#include "utils/json.h"
#include "utils/json_read.h"

namespace AccountScope {

QString currentNamespace()
{
    const AppConfig &config = AppConfig::current();
    return config.environment + QLatin1Char(':') + config.apiBaseUrl();
}

QString of(const QString &cacheNamespace, const QString &userId)
{
    // An array keeps the parts apart: "ab","c" and "a","bc" would join to the same text.
    const Json parts = Json::array({ JsonRead::toStd(cacheNamespace), JsonRead::toStd(userId) });
    return Crypto::sha256Hex(JsonRead::dumpCompact(parts).toUtf8());
}

} // namespace AccountScope
