/*
 * Builds the chat failure and encodes its UTF-8 text once, so what() returns a pointer valid while
 * the exception lives unmodified.
 */
#include "models/im/im_client_exception.h"

#include <utility>

ImClientException::ImClientException(QString message, std::optional<qint64> code, ImFailureKind kind)
    : m_message(std::move(message))
    , m_code(code)
    , m_kind(kind)
    , m_what(m_message.toUtf8())
{
}

QString ImClientException::sdkErrorMessage(const QString &prefix, qint64 code)
{
    return prefix + QStringLiteral("（错误码：") + QString::number(code) + QStringLiteral("）");
}
