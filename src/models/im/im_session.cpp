/*
 * Decodes a chat login ticket field by field, leaving a default where a value is missing, so an
 * incomplete ticket shows only through isUsable.
 */
#include "models/im/im_session.h"

#include "utils/json_read.h"

ImSession ImSession::fromJson(const Json &json)
{
    ImSession session;
    // Through the text form, so 1400000000 and "1400000000" decode alike and 7.0 (text "7.0") reads as 0.
    session.sdkAppId = JsonRead::lenientIntRefusingFloats(json, "sdk_app_id");
    session.imUserId = JsonRead::optionalText(json, "im_user_id").value_or(QString());
    session.userSig = JsonRead::optionalText(json, "user_sig").value_or(QString());
    // A missing text and one that does not parse both end as no expiry, so none does not mean the
    // key was absent.
    if (const std::optional<QString> expiresAt = JsonRead::optionalText(json, "expires_at"))
        session.expiresAt = Instant::parseIso(*expiresAt);
    session.environment = JsonRead::optionalText(json, "environment").value_or(QString());
    session.accountStatus = JsonRead::optionalText(json, "account_status").value_or(QString());
    session.retryAfterSeconds = JsonRead::lenientIntRefusingFloats(json, "retry_after_seconds");
    return session;
}
