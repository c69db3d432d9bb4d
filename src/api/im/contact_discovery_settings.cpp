/*
 * Decodes the contact-discovery answer, strict about the choice itself but lenient about the
 * notice fields, whose defaults keep effective() false.
 */
#include "api/im/contact_discovery_settings.h"

#include "utils/json_read.h"

ContactDiscoverySettings ContactDiscoverySettings::fromJson(const Json &data)
{
    if (!data.is_object() || !data.contains("discoverable") || !data.at("discoverable").is_boolean())
        throw JsonFormatError("通讯录隐私设置格式错误");
    ContactDiscoverySettings settings;
    settings.discoverable = data.at("discoverable").get<bool>();
    settings.noticeAcknowledged = JsonRead::lenientTrueOnly(data, "notice_acknowledged");
    const auto version = data.find("required_notice_version");
    // A version sent as 1.0 or as text is not a JSON integer and leaves 0, which differs from
    // kNoticeVersion.
    if (version != data.end() && version->is_number_integer())
        settings.requiredNoticeVersion = version->get<qint64>();
    return settings;
}
