/*
 * Exercises AES-256-GCM with published vectors, round trips under fresh nonces, altered inputs and
 * the stored forms. A sealed value holds nonce, ciphertext and tag; combined() joins them in that
 * order, and a Base64 form carries them as text. Data that fails authentication or cannot be split
 * yields an empty optional, while a key of the wrong length throws std::invalid_argument as a
 * mistake of the caller.
 */
#include "platform/crypto/aes_gcm.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so a typo in a vector gives wrong
// bytes and not an error here.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Bytes 00 to 1f, 32 in all, the length AES-256 needs.
const QByteArray kKey = hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

// AES-256 cases with a 96-bit IV from McGrew and Viega, "The Galois/Counter Mode of Operation"
// (test cases 13 to 16), the vectors NIST SP 800-38D validation builds on.
struct KnownAnswer {
    const char *name;
    // All are hex text and are converted when the row is used. The expected outputs must be
    // lowercase, since toHex() writes lowercase and the comparison is by character.
    const char *key, *nonce, *plaintext, *aad, *ciphertext, *tag;
};

// The rows differ in shape: no plaintext at all, one 16-byte block, four full blocks, and 60 bytes
// with 20 bytes of associated data, where the last block is only partly filled.
const KnownAnswer kKnownAnswers[] = {
    { "case13", "0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000", "", "",
        "", "530f8afbc74536b9a963b4f1c4cb738b" },
    { "case14", "0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000",
        "00000000000000000000000000000000", "", "cea7403d4d606b6e074ec5d3baf39d18",
        "d0d1c8a799996bf0265b98b5d48ab919" },
    { "case15", "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
        "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de"
        "657ba637b391aafd255",
        "",
        "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a"
        "0abcc9f662898015ad",
        "b094dac5d93471bdec1a502270e3cc6c" },
    { "case16", "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
        "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de"
        "657ba637b39",
        "feedfacedeadbeeffeedfacedeadbeefabaddad2",
        "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a"
        "0abcc9f662",
        "76fc6ece0f4e1768cddf8853bb2d551b" },
};

TEST(AesGcmTest, KnownAnswers)
{
    for (const KnownAnswer &row : kKnownAnswers) {
        SCOPED_TRACE(row.name);
        // The nonce is given explicitly because seal() picks a new one each time, and its output
        // could not be compared with a fixed vector.
        const AesGcmSealed sealed
            = AesGcm::sealWithNonce(hex(row.key), hex(row.nonce), hex(row.plaintext), hex(row.aad));
        EXPECT_EQ(sealed.ciphertext.toHex(), QByteArray(row.ciphertext));
        EXPECT_EQ(sealed.tag.toHex(), QByteArray(row.tag));
        // Opens the published ciphertext and tag, not the ones just sealed, so an error shared by
        // both directions cannot cancel out.
        EXPECT_EQ(AesGcm::open(hex(row.key), hex(row.nonce), hex(row.ciphertext), hex(row.tag), hex(row.aad)),
            hex(row.plaintext));
    }
}

TEST(AesGcmTest, RoundTripWithFreshNonces)
{
    const QByteArray plaintexts[] = { QByteArray(), QByteArray("{\"saved\":\"x\"}"), QByteArray(100000, 'a') };
    const QByteArray aads[] = { QByteArray(), QByteArray("scope:key") };
    for (const QByteArray &plaintext : plaintexts) {
        for (const QByteArray &aad : aads) {
            SCOPED_TRACE(plaintext.size());
            SCOPED_TRACE(aad.toStdString());
            const AesGcmSealed first = AesGcm::seal(kKey, plaintext, aad);
            const AesGcmSealed second = AesGcm::seal(kKey, plaintext, aad);
            EXPECT_EQ(first.nonce.size(), AesGcm::kNonceSize);
            EXPECT_EQ(first.tag.size(), AesGcm::kTagSize);
            // GCM adds no padding, so the ciphertext is exactly as long as the plaintext.
            EXPECT_EQ(first.ciphertext.size(), plaintext.size());
            // Repeating a nonce under one key breaks GCM, so two seals of the same input must
            // differ here. The ciphertexts are not compared, because for an empty plaintext both
            // are empty.
            EXPECT_NE(first.nonce, second.nonce);
            EXPECT_EQ(AesGcm::open(kKey, first, aad), plaintext);
            EXPECT_EQ(AesGcm::open(kKey, second, aad), plaintext);
        }
    }
}

// Works on its own copy, so the caller's bytes stay as they were. The index must lie inside the
// array.
QByteArray flipped(QByteArray bytes, qsizetype index)
{
    bytes[index] = static_cast<char>(bytes[index] ^ 0x01);
    return bytes;
}

TEST(AesGcmTest, RejectsAnyTampering)
{
    const QByteArray aad("primary:scope:key");
    const AesGcmSealed sealed = AesGcm::seal(kKey, QByteArray("cached page"), aad);
    struct Row {
        const char *what;
        QByteArray key, nonce, ciphertext, tag, aad;
    };
    // Each row departs from the sealed value in exactly one input, so a row that opens names the
    // input that was not checked. Indexes 15 and 11 are the last bytes of the 16-byte tag and the
    // 12-byte nonce. The short tag is a correct 12-byte prefix and must still be refused.
    const Row rows[] = {
        { "ciphertext first bit", kKey, sealed.nonce, flipped(sealed.ciphertext, 0), sealed.tag, aad },
        { "ciphertext last byte", kKey, sealed.nonce, flipped(sealed.ciphertext, sealed.ciphertext.size() - 1),
            sealed.tag, aad },
        { "tag", kKey, sealed.nonce, sealed.ciphertext, flipped(sealed.tag, 15), aad },
        { "nonce", kKey, flipped(sealed.nonce, 11), sealed.ciphertext, sealed.tag, aad },
        { "aad", kKey, sealed.nonce, sealed.ciphertext, sealed.tag, flipped(aad, 3) },
        { "aad missing", kKey, sealed.nonce, sealed.ciphertext, sealed.tag, QByteArray() },
        { "key", flipped(kKey, 0), sealed.nonce, sealed.ciphertext, sealed.tag, aad },
        { "ciphertext truncated", kKey, sealed.nonce, sealed.ciphertext.chopped(1), sealed.tag, aad },
        { "short tag", kKey, sealed.nonce, sealed.ciphertext, sealed.tag.first(12), aad },
        { "empty tag", kKey, sealed.nonce, sealed.ciphertext, QByteArray(), aad },
        { "short nonce", kKey, sealed.nonce.first(11), sealed.ciphertext, sealed.tag, aad },
        { "long nonce", kKey, sealed.nonce + '\0', sealed.ciphertext, sealed.tag, aad },
    };
    // The unaltered value has to open first; otherwise the refusals below could have some other
    // cause and would prove nothing.
    ASSERT_EQ(AesGcm::open(kKey, sealed, aad), QByteArray("cached page"));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(AesGcm::open(row.key, row.nonce, row.ciphertext, row.tag, row.aad), std::nullopt);
    }
}

TEST(AesGcmTest, WrongKeyLengthIsMisuse)
{
    // 16 bytes is a proper AES-128 key but is refused here, and 31 and 33 lie on either side of
    // the one accepted length.
    for (const int size : { 0, 16, 31, 33 }) {
        SCOPED_TRACE(size);
        const QByteArray key(size, 'k');
        EXPECT_THROW((void)AesGcm::seal(key, "x"), std::invalid_argument);
        // Nonce and tag have their right sizes, so the key alone must cause the throw.
        EXPECT_THROW((void)AesGcm::open(key, QByteArray(12, 'n'), "x", QByteArray(16, 't')), std::invalid_argument);
    }
    // A wrong nonce length throws when sealing, whereas open() answers it with an empty optional,
    // as the nonce rows of the tampering test show.
    EXPECT_THROW((void)AesGcm::sealWithNonce(kKey, QByteArray(16, 'n'), "x"), std::invalid_argument);
}

TEST(AesGcmTest, CombinedFormSplitsNonceCiphertextAndTag)
{
    // The smallest combined form is a 12-byte nonce plus a 16-byte tag, 28 bytes. 27 is one too
    // few, and exactly 28 means an empty ciphertext.
    EXPECT_EQ(AesGcmSealed::fromCombined(QByteArray(27, 'x')), std::nullopt);
    const auto minimal = AesGcmSealed::fromCombined(QByteArray(QByteArray(12, 'n') + QByteArray(16, 't')));
    ASSERT_TRUE(minimal.has_value());
    EXPECT_TRUE(minimal->ciphertext.isEmpty());
    EXPECT_EQ(minimal->tag, QByteArray(16, 't'));

    const AesGcmSealed sealed = AesGcm::seal(kKey, QByteArray("payload"), QByteArray("aad"));
    EXPECT_EQ(sealed.combined(), QByteArray(sealed.nonce + sealed.ciphertext + sealed.tag));
    const auto back = AesGcmSealed::fromBase64(sealed.toBase64());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->nonce, sealed.nonce);
    EXPECT_EQ(back->ciphertext, sealed.ciphertext);
    EXPECT_EQ(back->tag, sealed.tag);
    // The associated data is not part of the stored form, so whoever opens it must supply the same
    // bytes again.
    EXPECT_EQ(AesGcm::open(kKey, *back, QByteArray("aad")), QByteArray("payload"));
}

TEST(AesGcmTest, DamagedBase64ReadsAsNone)
{
    // 12 + 7 + 16 gives 35 bytes, or 48 Base64 characters. The first 36 of them decode to 27
    // bytes, one below the minimum.
    const QString good = AesGcm::seal(kKey, QByteArray("payload")).toBase64();
    // The last row appends "-_" because the text is random and may contain neither + nor /, in
    // which case the replacements alone would leave it valid.
    const QString damaged[] = {
        QString(),
        good.left(36), // fewer than 28 bytes
        good.left(10) + QStringLiteral("*") + good.mid(10), // outside the alphabet
        good.left(10) + QStringLiteral("中") + good.mid(11),
        QString(good).replace(QLatin1Char('+'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_'))
            + QStringLiteral("-_"), // URL-safe alphabet is not the stored form
    };
    for (const QString &text : damaged) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(AesGcmSealed::fromBase64(text), std::nullopt);
    }
}

} // namespace
