/*
 * Puts the code both in the message text and in the error's code.
 */
#include "platform/push/tim_push_client_error.h"

ClientError timPushClientError(qint64 code)
{
    return ClientError(ClientError::Domain::Push, ClientError::Kind::State,
        QStringLiteral("push client failed (code %1)").arg(code), false)
        .withCode(code);
}
