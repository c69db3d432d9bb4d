/*
 * Checks SHA-256 against published digests, and random bytes and version 4 UUIDs for size, form
 * and lack of repeats, since their values cannot be predicted.
 */
#include "platform/crypto/crypto.h"
#include "support/uuid_v4.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(CryptoTest, Sha256KnownAnswers)
{
    struct Row {
        QByteArray input;
        const char *hex;
    };
    // The third input is 56 bytes long, so the padding and length field no longer fit in its
    // 64-byte block and a second one is hashed.
    const Row rows[] = {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.input.toStdString());
        EXPECT_EQ(Crypto::sha256Hex(row.input), QString::fromLatin1(row.hex));
        EXPECT_EQ(Crypto::sha256(row.input), QByteArray::fromHex(row.hex));
    }
}

TEST(CryptoTest, RandomBytes)
{
    for (const int n : { 0, 1, 12, 32, 4096 })
        EXPECT_EQ(Crypto::randomBytes(n).size(), n);
    EXPECT_NE(Crypto::randomBytes(32), Crypto::randomBytes(32));
    // Zero is a valid count and gives an empty array; a negative one throws.
    EXPECT_THROW((void)Crypto::randomBytes(-1), std::invalid_argument);
}

TEST(CryptoTest, UuidV4IsWellFormedAndUnique)
{
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString uuid = Crypto::uuidV4();
        ASSERT_TRUE(testsupport::isUuidV4(uuid)) << uuid.toStdString();
        seen.insert(uuid);
    }
    // The set drops duplicates, so it reaches 1000 only if no UUID came up twice.
    EXPECT_EQ(seen.size(), 1000);
}

} // namespace
