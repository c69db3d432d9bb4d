#include "platform/crypto/aes_gcm.h"

#include "platform/crypto/crypto.h"
#include "platform/crypto/crypto_error.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <stdexcept>

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// EVP lengths are int: feed larger inputs in pieces.
constexpr qsizetype kChunk = qsizetype(1) << 30;

const unsigned char *bytes(QByteArrayView view)
{
    return reinterpret_cast<const unsigned char *>(view.data());
}

void requireKey(const QByteArray &key)
{
    if (key.size() != AesGcm::kKeySize)
        throw std::invalid_argument("AES-GCM: the key must be 32 bytes");
}

CipherContext newContext(bool encrypt, const QByteArray &key, QByteArrayView nonce)
{
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context)
        throw CryptoError("AES-GCM: out of memory");
    const auto init = encrypt ? &EVP_EncryptInit_ex : &EVP_DecryptInit_ex;
    if (init(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, AesGcm::kNonceSize, nullptr) != 1
        || init(context.get(), nullptr, nullptr, bytes(QByteArrayView(key)), bytes(nonce)) != 1)
        throw CryptoError("AES-GCM: cannot initialise the cipher");
    return context;
}

// Runs the cipher over `input`; with a null output the input is associated data.
bool update(EVP_CIPHER_CTX *context, bool encrypt, QByteArrayView input, unsigned char *output)
{
    const auto step = encrypt ? &EVP_EncryptUpdate : &EVP_DecryptUpdate;
    for (qsizetype offset = 0; offset < input.size(); offset += kChunk) {
        const auto length = static_cast<int>(std::min(kChunk, input.size() - offset));
        int written = 0;
        if (step(context, output ? output + offset : nullptr, &written, bytes(input) + offset, length) != 1)
            return false;
    }
    return true;
}

} // namespace

QByteArray AesGcmSealed::combined() const
{
    return nonce + ciphertext + tag;
}

std::optional<AesGcmSealed> AesGcmSealed::fromCombined(QByteArrayView combined)
{
    if (combined.size() < AesGcm::kNonceSize + AesGcm::kTagSize)
        return std::nullopt;
    return AesGcmSealed {
        combined.first(AesGcm::kNonceSize).toByteArray(),
        combined.sliced(AesGcm::kNonceSize, combined.size() - AesGcm::kNonceSize - AesGcm::kTagSize).toByteArray(),
        combined.last(AesGcm::kTagSize).toByteArray(),
    };
}

QString AesGcmSealed::toBase64() const
{
    return QString::fromLatin1(combined().toBase64());
}

std::optional<AesGcmSealed> AesGcmSealed::fromBase64(QStringView text)
{
    // Plain QByteArray::fromBase64 skips bad characters; stored text that is not Base64 is damaged.
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return fromCombined(*decoded);
}

AesGcmSealed AesGcm::seal(const QByteArray &key, QByteArrayView plaintext, QByteArrayView aad)
{
    return sealWithNonce(key, Crypto::randomBytes(kNonceSize), plaintext, aad);
}

AesGcmSealed AesGcm::sealWithNonce(
    const QByteArray &key, const QByteArray &nonce, QByteArrayView plaintext, QByteArrayView aad)
{
    requireKey(key);
    if (nonce.size() != kNonceSize)
        throw std::invalid_argument("AES-GCM: the nonce must be 12 bytes");

    const CipherContext context = newContext(true, key, nonce);
    AesGcmSealed sealed { nonce, QByteArray(plaintext.size(), Qt::Uninitialized), QByteArray(kTagSize, '\0') };
    auto *output = reinterpret_cast<unsigned char *>(sealed.ciphertext.data());
    int finalLength = 0;
    if (!update(context.get(), true, aad, nullptr) || !update(context.get(), true, plaintext, output)
        || EVP_EncryptFinal_ex(context.get(), output + plaintext.size(), &finalLength) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, sealed.tag.data()) != 1)
        throw CryptoError("AES-GCM: encryption failed");
    return sealed;
}

std::optional<QByteArray> AesGcm::open(
    const QByteArray &key, QByteArrayView nonce, QByteArrayView ciphertext, QByteArrayView tag, QByteArrayView aad)
{
    requireKey(key);
    if (nonce.size() != kNonceSize || tag.size() != kTagSize)
        return std::nullopt;

    const CipherContext context = newContext(false, key, nonce);
    QByteArray plaintext(ciphertext.size(), Qt::Uninitialized);
    auto *output = reinterpret_cast<unsigned char *>(plaintext.data());
    std::array<unsigned char, kTagSize> expectedTag {};
    std::copy_n(bytes(tag), kTagSize, expectedTag.begin());
    if (!update(context.get(), false, aad, nullptr) || !update(context.get(), false, ciphertext, output)
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, expectedTag.data()) != 1)
        throw CryptoError("AES-GCM: decryption failed");
    int finalLength = 0;
    // A failed final step is the authentication failure: the plaintext must not be used.
    if (EVP_DecryptFinal_ex(context.get(), output + ciphertext.size(), &finalLength) != 1)
        return std::nullopt;
    return plaintext;
}

std::optional<QByteArray> AesGcm::open(const QByteArray &key, const AesGcmSealed &sealed, QByteArrayView aad)
{
    return open(key, sealed.nonce, sealed.ciphertext, sealed.tag, aad);
}
