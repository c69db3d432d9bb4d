#pragma once

#include "utils/json.h"

#include <QtGlobal>

// Whether people who hold the user's phone number may find the account, as the server keeps it together with the
// acknowledged notice.
struct ContactDiscoverySettings final {
    static constexpr qint64 kNoticeVersion = 1;

    bool discoverable = false;
    bool noticeAcknowledged = false;
    qint64 requiredNoticeVersion = 0;

    // In force only when chosen, acknowledged and asked for the one notice version this client knows.
    [[nodiscard]] bool effective() const
    {
        return discoverable && noticeAcknowledged && requiredNoticeVersion == kNoticeVersion;
    }

    // The reply's data: an object whose "discoverable" is a JSON boolean, else the format error
    // "通讯录隐私设置格式错误". "notice_acknowledged" only as JSON true, "required_notice_version" only as a JSON
    // integer (0 otherwise).
    [[nodiscard]] static ContactDiscoverySettings fromJson(const Json &data);

    friend bool operator==(const ContactDiscoverySettings &, const ContactDiscoverySettings &) = default;
};
