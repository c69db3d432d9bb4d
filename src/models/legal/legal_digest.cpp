/*
 * Hashes the whole view in one call; empty input also gives 64 digits.
 */
#include "models/legal/legal_digest.h"

#include <QCryptographicHash>

namespace LegalDigest {

QString sha256Hex(QByteArrayView bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace LegalDigest
