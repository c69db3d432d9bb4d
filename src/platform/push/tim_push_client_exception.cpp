/*
 * Builds the what() text once, so its pointer lasts while the exception is unchanged.
 */
#include "platform/push/tim_push_client_exception.h"

TimPushClientException::TimPushClientException(qint64 code, QString message)
    : m_code(code)
    , m_message(std::move(message))
    , m_what(QStringLiteral("push client failed (code %1)").arg(code).toUtf8())
{
}
