/*
 * Encrypts and decrypts with AES-256-GCM through OpenSSL functions that are looked up at run time.
 * Both directions keep one order: check the sizes, build a context from key and nonce, feed the
 * associated data, feed the text, then finish. They differ in the tag, which sealing reads after
 * the final step and opening sets before it. The steps share one function table from evpCipher(),
 * so the first of them loads the library. AesGcmSealed only packs and unpacks the three parts.
 */
#include "platform/crypto/aes_gcm.h"

#include "platform/crypto/crypto.h"
#include "utils/client_error.h"
#include "utils/system_library.h"

#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <stdexcept>

namespace {

// The cipher's functions, taken from the system's libcrypto when the first sealing or opening asks for them: the
// encrypted caches are their only callers, so a start that opens none of them loads no OpenSSL.
struct EvpCipherFunctions final {
    // decltype takes each pointer's type from the OpenSSL header without evaluating the function,
    // so naming it here creates no link-time need for the library.
    decltype(&EVP_CIPHER_CTX_new) newContext = nullptr;
    decltype(&EVP_CIPHER_CTX_free) freeContext = nullptr;
    decltype(&EVP_CIPHER_CTX_ctrl) control = nullptr;
    decltype(&EVP_aes_256_gcm) aes256Gcm = nullptr;
    decltype(&EVP_EncryptInit_ex) encryptInit = nullptr;
    decltype(&EVP_EncryptUpdate) encryptUpdate = nullptr;
    decltype(&EVP_EncryptFinal_ex) encryptFinal = nullptr;
    decltype(&EVP_DecryptInit_ex) decryptInit = nullptr;
    decltype(&EVP_DecryptUpdate) decryptUpdate = nullptr;
    decltype(&EVP_DecryptFinal_ex) decryptFinal = nullptr;
};

// Handed to SystemLibrary as its failure handler; it must not return, so it reports by throwing.
[[noreturn]] void failCipherLoad(const std::string &message)
{
    throw ClientError::cryptoState(QStringLiteral("AES-GCM: ") + QString::fromStdString(message));
}

// Resolved once; a failed load throws and the next call tries again. The library stays loaded for good.
const EvpCipherFunctions &evpCipher()
{
    // A local static whose initialiser throws stays uninitialised, which is what makes the retry
    // work. Threads that arrive during the first load wait for it.
    static const EvpCipherFunctions functions = [] {
        // The major version is that of the headers compiled against, the same ones that give the
        // pointer types above.
        SystemLibrary library(QStringLiteral("crypto"), OPENSSL_VERSION_MAJOR, &failCipherLoad);
        EvpCipherFunctions f;
        library.resolve("EVP_CIPHER_CTX_new", f.newContext);
        library.resolve("EVP_CIPHER_CTX_free", f.freeContext);
        library.resolve("EVP_CIPHER_CTX_ctrl", f.control);
        library.resolve("EVP_aes_256_gcm", f.aes256Gcm);
        library.resolve("EVP_EncryptInit_ex", f.encryptInit);
        library.resolve("EVP_EncryptUpdate", f.encryptUpdate);
        library.resolve("EVP_EncryptFinal_ex", f.encryptFinal);
        library.resolve("EVP_DecryptInit_ex", f.decryptInit);
        library.resolve("EVP_DecryptUpdate", f.decryptUpdate);
        library.resolve("EVP_DecryptFinal_ex", f.decryptFinal);
        return f;
    }();
    return functions;
}

// Lets unique_ptr release the context on every way out, also when a later step throws.
struct CipherContextFree final {
    void operator()(EVP_CIPHER_CTX *context) const { evpCipher().freeContext(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// EVP lengths are int: feed larger inputs in chunks.
constexpr qsizetype kChunk = qsizetype(1) << 30;

const unsigned char *bytes(QByteArrayView view)
{
    return reinterpret_cast<const unsigned char *>(view.data());
}

// The length must be caught here: OpenSSL gets a bare pointer, reads 32 bytes from it and cannot
// see how many there are.
void requireKey(const QByteArray &key)
{
    if (key.size() != AesGcm::kKeySize)
        throw std::invalid_argument("AES-GCM: the key must be 32 bytes");
}

CipherContext newContext(bool encrypt, const QByteArray &key, QByteArrayView nonce)
{
    const EvpCipherFunctions &evp = evpCipher();
    CipherContext context(evp.newContext());
    if (!context)
        throw ClientError::cryptoState(QStringLiteral("AES-GCM: out of memory"));
    const auto init = encrypt ? evp.encryptInit : evp.decryptInit;
    // Three steps in a fixed order: choose the cipher, set the nonce length, then give key and
    // nonce. The first call passes null for both because the length must be set before the nonce
    // is read. The nonce must hold kNonceSize bytes, which both callers check beforehand.
    if (init(context.get(), evp.aes256Gcm(), nullptr, nullptr, nullptr) != 1
        || evp.control(context.get(), EVP_CTRL_GCM_SET_IVLEN, AesGcm::kNonceSize, nullptr) != 1
        || init(context.get(), nullptr, nullptr, bytes(QByteArrayView(key)), bytes(nonce)) != 1)
        throw ClientError::cryptoState(QStringLiteral("AES-GCM: cannot initialise the cipher"));
    return context;
}

// Runs the cipher over `input`; with a null output the input is associated data.
bool update(EVP_CIPHER_CTX *context, bool encrypt, QByteArrayView input, unsigned char *output)
{
    const auto step = encrypt ? evpCipher().encryptUpdate : evpCipher().decryptUpdate;
    // An input of 2.5 GiB takes three steps of 1, 1 and 0.5 GiB. An empty input takes none and
    // counts as success.
    for (qsizetype offset = 0; offset < input.size(); offset += kChunk) {
        const auto length = static_cast<int>(std::min(kChunk, input.size() - offset));
        int written = 0;
        // GCM puts out as many bytes as it takes in, so the output offset can follow the input
        // offset and written is not needed.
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
    // A blob of 40 bytes splits into nonce 0 to 11, ciphertext 12 to 23 (40 - 12 - 16 = 12 bytes)
    // and tag 24 to 39. With exactly 28 bytes the ciphertext is empty, which is valid. The parts
    // are copies, so they may outlive the caller's buffer.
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
        // Tested before toLatin1(), whose result is undefined for characters outside Latin-1.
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
    // The nonce travels in the result, so opening needs only the key and the same associated data
    // besides it.
    return sealWithNonce(key, Crypto::randomBytes(kNonceSize), plaintext, aad);
}

AesGcmSealed AesGcm::sealWithNonce(
    const QByteArray &key, const QByteArray &nonce, QByteArrayView plaintext, QByteArrayView aad)
{
    requireKey(key);
    if (nonce.size() != kNonceSize)
        throw std::invalid_argument("AES-GCM: the nonce must be 12 bytes");

    const CipherContext context = newContext(true, key, nonce);
    // GCM ciphertext is as long as the plaintext, so the buffer has its final size from the start
    // and need not be cleared.
    AesGcmSealed sealed { nonce, QByteArray(plaintext.size(), Qt::Uninitialized), QByteArray(kTagSize, '\0') };
    auto *output = reinterpret_cast<unsigned char *>(sealed.ciphertext.data());
    int finalLength = 0;
    // The associated data must go in before the plaintext, and the tag exists only after the final
    // step. That step adds no bytes in GCM, so its output pointer may stand at the end of the
    // buffer.
    if (!update(context.get(), true, aad, nullptr) || !update(context.get(), true, plaintext, output)
        || evpCipher().encryptFinal(context.get(), output + plaintext.size(), &finalLength) != 1
        || evpCipher().control(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, sealed.tag.data()) != 1)
        throw ClientError::cryptoState(QStringLiteral("AES-GCM: encryption failed"));
    return sealed;
}

std::optional<QByteArray> AesGcm::open(
    const QByteArray &key, QByteArrayView nonce, QByteArrayView ciphertext, QByteArrayView tag, QByteArrayView aad)
{
    requireKey(key);
    // Must precede the work below, which reads 12 bytes of nonce and 16 of tag whatever the views
    // hold.
    if (nonce.size() != kNonceSize || tag.size() != kTagSize)
        return std::nullopt;

    const CipherContext context = newContext(false, key, nonce);
    QByteArray plaintext(ciphertext.size(), Qt::Uninitialized);
    auto *output = reinterpret_cast<unsigned char *>(plaintext.data());
    // The control call takes a non-const pointer, so the tag is copied out of the read-only view.
    std::array<unsigned char, kTagSize> expectedTag {};
    std::copy_n(bytes(tag), kTagSize, expectedTag.begin());
    // The expected tag has to be set before the final step, which compares it with the computed
    // one. A failure up to here is the library's, not a wrong tag, and so throws instead of giving
    // none.
    if (!update(context.get(), false, aad, nullptr) || !update(context.get(), false, ciphertext, output)
        || evpCipher().control(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, expectedTag.data()) != 1)
        throw ClientError::cryptoState(QStringLiteral("AES-GCM: decryption failed"));
    int finalLength = 0;
    // A failed final step is the authentication failure: the plaintext must not be used.
    if (evpCipher().decryptFinal(context.get(), output + ciphertext.size(), &finalLength) != 1)
        return std::nullopt;
    return plaintext;
}

std::optional<QByteArray> AesGcm::open(const QByteArray &key, const AesGcmSealed &sealed, QByteArrayView aad)
{
    return open(key, sealed.nonce, sealed.ciphertext, sealed.tag, aad);
}
