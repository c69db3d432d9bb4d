/*
 * Gets an account id out of a token's text by splitting it, decoding the middle segment and
 * reading one claim, giving up with none at the first step that does not fit.
 */
#include "api/im/access_token_account_id.h"

#include "utils/json_read.h"

#include <QByteArray>
#include <QStringList>

std::optional<qint64> friendCacheAccountIdFromAccessToken(const std::optional<QString> &accessToken)
{
    if (!accessToken || accessToken->isEmpty())
        return std::nullopt;
    const QStringList segments = accessToken->split(QLatin1Char('.'));
    if (segments.size() != 3)
        return std::nullopt;
    // A length of 6 gets two signs to reach 8. Characters outside Latin-1 become a question mark,
    // which the strict decoder rejects.
    QByteArray payload = segments[1].toLatin1();
    // base64url without padding: restore it so a strict decoder accepts the text.
    while (payload.size() % 4 != 0)
        payload.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(
        payload, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    try {
        const Json claims = JsonRead::parse(*decoded);
        if (!claims.is_object())
            return std::nullopt;
        const auto subject = JsonRead::toInt(claims, "sub");
        // Zero and negative ids end as none, just like a missing claim.
        if (subject && *subject > 0)
            return subject;
    } catch (...) {
        // Not JSON, or not UTF-8: no account id.
    }
    return std::nullopt;
}
