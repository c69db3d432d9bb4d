#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Hashing and secure randomness.
namespace Crypto {

[[nodiscard]] QByteArray sha256(QByteArrayView data);
// Lower-case hexadecimal, 64 characters.
[[nodiscard]] QString sha256Hex(QByteArrayView data);
// n bytes from the operating system's secure random source; n < 0 throws std::invalid_argument.
[[nodiscard]] QByteArray randomBytes(int n);
// Random UUID (version 4, RFC 4122 variant), lower case, without braces.
[[nodiscard]] QString uuidV4();

} // namespace Crypto
