#include "platform/crypto/crypto.h"

#include "platform/crypto/crypto_error.h"

#include <QCryptographicHash>
#include <QUuid>

#include <openssl/rand.h>

#include <stdexcept>

namespace Crypto {

QByteArray sha256(QByteArrayView data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

QString sha256Hex(QByteArrayView data)
{
    return QString::fromLatin1(sha256(data).toHex());
}

QByteArray randomBytes(int n)
{
    if (n < 0)
        throw std::invalid_argument("randomBytes: negative length");
    QByteArray bytes(n, Qt::Uninitialized);
    if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), n) != 1)
        throw CryptoError("randomBytes: the random source failed");
    return bytes;
}

QString uuidV4()
{
    QByteArray bytes = randomBytes(16);
    bytes[6] = static_cast<char>((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<char>((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces);
}

} // namespace Crypto
