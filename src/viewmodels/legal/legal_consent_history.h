#pragma once

#include "utils/json.h"

#include <QString>

// How the account's consent records (the pages of LegalConsentHistoryPage) are shown.
namespace LegalConsentHistory {

// "2024-07-01 04:00:00（北京时间）" for a consent time (UTC when it carries no zone), "时间暂不可用" when it
// does not parse.
[[nodiscard]] QString formatConsentTime(const QString &acceptedAt);

// "通讯录匹配", "诊断反馈", or "协议确认" for the basic consent (any other purpose, or none).
[[nodiscard]] QString recordTitle(const Json &record);

// "隐私政策" for "privacy_policy", "用户协议" otherwise.
[[nodiscard]] QString documentTitle(const Json &document);

} // namespace LegalConsentHistory
