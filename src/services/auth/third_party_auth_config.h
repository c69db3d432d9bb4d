#pragma once

#include <QString>

// The ids the outside providers know this app by. Blank on the desktop build, where no provider is configured.
struct ThirdPartyAuthConfig final {
    // WeChat's two-letter prefix and 16 lower-case hexadecimal digits.
    QString wechatAppId;
    // 16 lower-case letters and digits.
    QString douyinClientKey;

    // "weixin" and "douyin" when their id is not blank; "apple" and anything else never.
    [[nodiscard]] bool isConfigured(const QString &provider) const;

    [[nodiscard]] static ThirdPartyAuthConfig desktop() { return {}; }
};
