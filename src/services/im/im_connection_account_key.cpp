/*
 * Derives a comparison key from the middle segment of the access token, decoded as base64url JSON.
 * With a subject, a renewed token of the same account keeps its key; without one, each different
 * token counts as a different account. The signature is not checked.
 */
#include "services/im/im_connection_account_key.h"

#include "platform/session/session_state.h"
#include "utils/json.h"

#include <QByteArray>
#include <QStringList>

std::optional<QString> imConnectionAccountKey(const std::optional<SessionState> &state)
{
    if (!state || !state->accessToken || state->accessToken->isEmpty())
        return std::nullopt;
    const QString &token = *state->accessToken;
    const QStringList segments = token.split(QLatin1Char('.'));
    if (segments.size() != 3)
        return std::nullopt;
    const QString wholeToken = QStringLiteral("token:") + token;

    const QString &middle = segments.at(1);
    for (const QChar c : middle) {
        if (c.unicode() > 0x7f)
            return wholeToken;
    }
    QByteArray payload = middle.toLatin1();
    // Such tokens omit the padding: a segment of 10 characters gets two "=" to reach 12.
    while (payload.size() % 4 != 0)
        payload.append('=');
    // Without the abort option Qt skips invalid characters and would return a payload for a
    // damaged segment.
    const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::Base64UrlEncoding
            | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return wholeToken;
    const QString text = QString::fromUtf8(*decoded);
    // Decoding replaces invalid sequences, so encoding again gives different bytes exactly when
    // something was lost.
    if (text.toUtf8() != *decoded)
        return wholeToken; // not valid UTF-8
    Json payloadJson;
    try {
        payloadJson = Json::parse(text.toStdString());
    } catch (const std::exception &) {
        return wholeToken;
    }
    if (!payloadJson.is_object())
        return std::nullopt;
    QString subject;
    if (const auto found = payloadJson.find("sub"); found != payloadJson.end() && !found->is_null()) {
        // A numeric subject 42 becomes "sub:42", the same key as the string "42".
        subject = found->is_string() ? QString::fromStdString(found->get<std::string>())
                                     : QString::fromStdString(found->dump());
    }
    subject = subject.trimmed();
    if (!subject.isEmpty())
        return QStringLiteral("sub:") + subject;
    return wholeToken;
}
