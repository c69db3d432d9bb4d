/*
 * Makes keys through Crypto, either random or hashed from text.
 */
#include "platform/http/request_ids.h"

#include "platform/crypto/crypto.h"

QString RequestIds::next()
{
    return Crypto::uuidV4();
}

QString RequestIds::stable(const QString &text)
{
    return Crypto::sha256Hex(text.toUtf8());
}
