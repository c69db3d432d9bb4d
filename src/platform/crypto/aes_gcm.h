#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// One AES-256-GCM sealed value. Stored either as its three columns or as one blob:
// nonce (12 bytes) | ciphertext | tag (16 bytes), often in standard Base64.
struct AesGcmSealed {
    QByteArray nonce;
    QByteArray ciphertext;
    QByteArray tag;

    bool operator==(const AesGcmSealed &) const = default;

    [[nodiscard]] QByteArray combined() const;
    // None when the blob is shorter than nonce plus tag (28 bytes).
    [[nodiscard]] static std::optional<AesGcmSealed> fromCombined(QByteArrayView combined);

    // Standard Base64 (RFC 4648, padded) of combined().
    [[nodiscard]] QString toBase64() const;
    // None on any character outside the Base64 alphabet or a blob that is too short.
    [[nodiscard]] static std::optional<AesGcmSealed> fromBase64(QStringView text);
};

// AES-256-GCM over OpenSSL with 32-byte keys, 12-byte nonces and full 16-byte tags.
//
// open() gives none for everything that can come from damaged or foreign data: a wrong tag, key,
// nonce or associated data, and nonces or tags of the wrong size. Only caller mistakes throw
// std::invalid_argument (a key that is not 32 bytes, a nonce of the wrong size in sealWithNonce);
// an internal OpenSSL failure (the library missing, no memory) throws a ClientError of the Crypto domain, kind State.
class AesGcm final {
public:
    static constexpr int kKeySize = 32;
    static constexpr int kNonceSize = 12;
    static constexpr int kTagSize = 16;

    // Seals under a fresh random nonce; never reuse a nonce with the same key.
    [[nodiscard]] static AesGcmSealed seal(const QByteArray &key, QByteArrayView plaintext, QByteArrayView aad = {});
    // For known-answer tests only.
    [[nodiscard]] static AesGcmSealed sealWithNonce(
        const QByteArray &key, const QByteArray &nonce, QByteArrayView plaintext, QByteArrayView aad = {});

    [[nodiscard]] static std::optional<QByteArray> open(const QByteArray &key, QByteArrayView nonce,
        QByteArrayView ciphertext, QByteArrayView tag, QByteArrayView aad = {});
    [[nodiscard]] static std::optional<QByteArray> open(
        const QByteArray &key, const AesGcmSealed &sealed, QByteArrayView aad = {});

    AesGcm() = delete;
};
