/*
 * Builds the text of a personal QR code by checking an id against two patterns and putting the
 * fixed prefix in front.
 */
#include "utils/personal_qr_code.h"

#include "utils/client_error.h"

#include <QRegularExpression>

namespace {

// Anchored for a full match: a plain "$" would also accept a trailing newline.
const QRegularExpression &coboIdPattern()
{
    // Compiled on first use and shared by later calls.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z][A-Za-z0-9_]{5,19}")));
    return pattern;
}

const QRegularExpression &legacyPublicUserCodePattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[a-f0-9]{24}")));
    return pattern;
}

} // namespace

QString personalQrPayload(const QString &coboId)
{
    // The id is matched untrimmed, and one matching pattern is enough. A 24-digit legacy code
    // exceeds the 20 characters of the first pattern.
    if (!coboIdPattern().match(coboId).hasMatch() && !legacyPublicUserCodePattern().match(coboId).hasMatch())
        throw ClientError::invalidArgument(QStringLiteral("coboId"), QStringLiteral("不是有效的 CoBo_ID"));
    return kPersonalQrCodePrefix.toString() + coboId;
}
