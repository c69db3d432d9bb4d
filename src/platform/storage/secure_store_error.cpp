/*
 * Keeps the message as UTF-8 in the runtime_error base, from which message() decodes it.
 */
#include "platform/storage/secure_store_error.h"

SecureStoreError::SecureStoreError(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
{
}
