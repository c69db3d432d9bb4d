/*
 * Decides from the stored ids alone whether a provider can be used, matching its name exactly.
 */
#include "services/auth/third_party_auth_config.h"

#include "utils/text.h"

bool ThirdPartyAuthConfig::isConfigured(const QString &provider) const
{
    if (provider == QLatin1String("weixin"))
        return !Text::isBlank(wechatAppId);
    if (provider == QLatin1String("douyin"))
        return !Text::isBlank(douyinClientKey);
    return false;
}
