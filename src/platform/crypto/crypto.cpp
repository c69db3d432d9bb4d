#include "platform/crypto/crypto.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUuid>

#include <cstring>
#include <stdexcept>
#include <vector>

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
    // The operating system's secure source, read through Qt: taking OpenSSL's would load libcrypto at every start
    // for the device id and request ids alone.
    std::vector<quint32> words((static_cast<size_t>(n) + sizeof(quint32) - 1) / sizeof(quint32));
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    QByteArray bytes(n, Qt::Uninitialized);
    if (n > 0)
        std::memcpy(bytes.data(), words.data(), static_cast<size_t>(n));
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
