#pragma once

#include <QByteArrayView>
#include <QString>

// The one place legal code hashes bytes, so the digest source can change without touching the checks.
namespace LegalDigest {

// Lower-case hexadecimal SHA-256 of the bytes (64 digits).
[[nodiscard]] QString sha256Hex(QByteArrayView bytes);

} // namespace LegalDigest
