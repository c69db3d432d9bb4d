#pragma once

#include <QByteArray>
#include <QString>

// Secrets at rest: passwords as salted PBKDF2-HMAC-SHA256, tokens and codes as SHA-256 digests; nothing is
// kept in the clear.
namespace secrets {

// "pbkdf2-sha256$<iterations>$<salt hex>$<digest hex>".
[[nodiscard]] QString hashPassword(const QString &password);
[[nodiscard]] bool verifyPassword(const QString &password, const QString &stored);
// The SHA-256 hex digest of a token or code, for lookups.
[[nodiscard]] QString digest(const QString &secret);
// A random token of `bytes` bytes as URL-safe base64 without padding.
[[nodiscard]] QString randomToken(int bytes = 32);
// A random decimal code of `digits` digits.
[[nodiscard]] QString randomDigits(int digits);
// AES-256-GCM under a key derived (SHA-256) from `secret`: base64 of nonce, ciphertext and tag. unseal answers
// empty when the text was not sealed under that secret.
[[nodiscard]] QString seal(const QString &plain, const QString &secret);
[[nodiscard]] QString unseal(const QString &sealed, const QString &secret);
// A UUID v4 in its usual text form.
[[nodiscard]] QString uuid();

} // namespace secrets
