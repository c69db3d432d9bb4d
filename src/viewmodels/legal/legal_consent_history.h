#pragma once

#include "utils/json.h"

#include <QString>

// The account's consent records as the history request answers them: one page of at most 20 records, each
// with its consent time, the documents consented to and an optional purpose, plus the cursor of older ones.
namespace LegalConsentHistory {

inline constexpr int kPageLimit = 20;

// The validated response data, as it came. Throws ClientError::legalFormat ("Invalid consent history", "Invalid
// consent record", "Invalid consent document") or the object decoder's error for an item that is no object.
[[nodiscard]] Json validate(const Json &data);

// "2024-07-01 04:00:00（北京时间）" for a consent time (UTC when it carries no zone), "时间暂不可用" when it
// does not parse.
[[nodiscard]] QString formatConsentTime(const QString &acceptedAt);

// "通讯录匹配", "诊断反馈", or "协议确认" for the basic consent (any other purpose, or none).
[[nodiscard]] QString recordTitle(const Json &record);

// "隐私政策" for "privacy_policy", "用户协议" otherwise.
[[nodiscard]] QString documentTitle(const Json &document);

} // namespace LegalConsentHistory
