/*
 * Hashes and checks passwords, makes digests, random tokens and codes, and encrypts text under a
 * secret. hashPassword writes the iteration count and salt beside the digest, so verifyPassword
 * can repeat the same derivation from the stored text alone. seal and unseal share one byte
 * layout, nonce, ciphertext, tag, and have to change together.
 */
#include "core/secrets.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>
#include <QUuid>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace secrets {
namespace {

// Used for new hashes. Stored ones carry their own count, so changing this leaves them verifiable.
constexpr int kIterations = 60000;

// The result is 32 bytes long, and verifyPassword compares sizes against that.
QByteArray pbkdf2(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray utf8 = password.toUtf8();
    QByteArray out(32, '\0');
    PKCS5_PBKDF2_HMAC(utf8.constData(), static_cast<int>(utf8.size()),
        reinterpret_cast<const unsigned char *>(salt.constData()), static_cast<int>(salt.size()), iterations,
        EVP_sha256(), static_cast<int>(out.size()), reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    // The generator fills whole 32-bit words and the loop below adds the remainder: 18 bytes are
    // four words and then bytes 16 and 17, while 16 or 12 bytes need no loop.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(bytes.data()),
        reinterpret_cast<quint32 *>(bytes.data()) + count / 4);
    for (int i = count / 4 * 4; i < count; ++i)
        bytes[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return bytes;
}

} // namespace

QString hashPassword(const QString &password)
{
    // A fresh salt for each call, so the same password gives a different text each time and two
    // hashes cannot be compared as strings.
    const QByteArray salt = randomBytes(16);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(pbkdf2(password, salt, kIterations).toHex()));
}

bool verifyPassword(const QString &password, const QString &stored)
{
    // Hex and decimal digits contain no '$', so a text from hashPassword splits into exactly four
    // segments: scheme, iterations, salt, digest.
    const QStringList segments = stored.split(QLatin1Char('$'));
    if (segments.size() != 4 || segments.at(0) != QLatin1String("pbkdf2-sha256"))
        return false;
    bool ok = false;
    const int iterations = segments.at(1).toInt(&ok);
    if (!ok || iterations <= 0)
        return false;
    const QByteArray expected = QByteArray::fromHex(segments.at(3).toLatin1());
    const QByteArray actual = pbkdf2(password, QByteArray::fromHex(segments.at(2).toLatin1()), iterations);
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // sides; its time does not depend on where they differ.
    return expected.size() == actual.size() && CRYPTO_memcmp(expected.constData(), actual.constData(), actual.size()) == 0;
}

// No salt goes in, so equal texts give equal digests, which a lookup needs.
QString digest(const QString &secret)
{
    return QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The default 32 bytes give 43 characters.
QString randomToken(int bytes)
{
    return QString::fromLatin1(randomBytes(bytes).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Drawn digit by digit and kept as text, so leading zeros stay: "004217" is a possible code.
QString randomDigits(int digits)
{
    QString code;
    for (int i = 0; i < digits; ++i)
        code += QChar(u'0' + QRandomGenerator::system()->bounded(10));
    return code;
}

QString seal(const QString &plain, const QString &secret)
{
    const QByteArray key = QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray nonce = randomBytes(12);
    const QByteArray input = plain.toUtf8();
    // GCM adds no padding, so the ciphertext is as long as the input: 5 bytes seal to 12 + 5 + 16
    // = 33 bytes, or 44 base64 characters.
    QByteArray output(input.size(), '\0');
    QByteArray tag(16, '\0');
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    int length = 0;
    // The nonce length is set after the cipher is chosen and before the nonce is given. The chain
    // stops at the first step that fails.
    bool ok = context && EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) == 1
        && EVP_EncryptInit_ex(context, nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
               reinterpret_cast<const unsigned char *>(nonce.constData())) == 1
        && EVP_EncryptUpdate(context, reinterpret_cast<unsigned char *>(output.data()), &length,
               reinterpret_cast<const unsigned char *>(input.constData()), static_cast<int>(input.size())) == 1;
    int finalLength = 0;
    // The tag exists once the encryption is finished, so it is fetched last.
    ok = ok && EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char *>(output.data()) + length, &finalLength) == 1
        && EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, tag.data()) == 1;
    EVP_CIPHER_CTX_free(context);
    if (!ok)
        return {};
    return QString::fromLatin1(QByteArray(nonce + output + tag).toBase64());
}

QString unseal(const QString &sealed, const QString &secret)
{
    const QByteArray bytes = QByteArray::fromBase64(sealed.toLatin1());
    // 28 is the nonce of 12 and the tag of 16, the size of a sealed empty text; below it the
    // ciphertext length would be negative.
    if (bytes.size() < 28)
        return {};
    const QByteArray key = QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray nonce = bytes.left(12);
    QByteArray tag = bytes.right(16);
    const QByteArray input = bytes.mid(12, bytes.size() - 28);
    QByteArray output(input.size(), '\0');
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    int length = 0;
    bool ok = context && EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) == 1
        && EVP_DecryptInit_ex(context, nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
               reinterpret_cast<const unsigned char *>(nonce.constData())) == 1
        && EVP_DecryptUpdate(context, reinterpret_cast<unsigned char *>(output.data()), &length,
               reinterpret_cast<const unsigned char *>(input.constData()), static_cast<int>(input.size())) == 1
        && EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1;
    int finalLength = 0;
    // The final step checks the tag. Until it succeeds the output is unauthenticated, so a failure
    // here discards what was already decrypted.
    ok = ok && EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char *>(output.data()) + length, &finalLength) == 1;
    EVP_CIPHER_CTX_free(context);
    return ok ? QString::fromUtf8(output) : QString();
}

QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace secrets
