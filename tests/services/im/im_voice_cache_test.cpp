/*
 * These tests pin down two checks on cached voice files: which extension a file gets from its
 * leading bytes, and whether a cached file may be played. Each case is written to a fresh
 * temporary directory and judged by path, so the code under test reads a real file. The MP4 cases
 * are assembled from boxes with a computed length field, and the others are short signatures or
 * files resized to the limit.
 */
#include "services/im/im_voice_cache.h"

#include "utils/client_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Builds one box: a big-endian 32-bit length, the four-letter type, then filler. The length counts
// its own 8 header bytes, so mp4Box("moov", 4) announces 12 and is 12 bytes long.
QByteArray mp4Box(const char *type, int payloadBytes)
{
    QByteArray box(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(8 + payloadBytes), box.data());
    box.append(type, 4);
    box.append(QByteArray(payloadBytes, 'x'));
    return box;
}

QByteArray completeM4a()
{
    // The boxes are 16, 12 and 24 bytes, 52 together; the cases below break this sum or leave one
    // part out.
    return mp4Box("ftyp", 8) + mp4Box("moov", 4) + mp4Box("mdat", 16);
}

class ImVoiceCacheTest : public ::testing::Test {
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
        // helper returns the path. The file is closed when the helper ends, so its bytes are on
        // disk before the caller looks.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(ImVoiceCacheTest, ExtensionFollowsTheContainerBytes)
{
    struct Case {
        QByteArray head;
        QString extension;
    };
    // Heads that start with a zero byte need an explicit length, or the conversion from a C string
    // would stop at once and give an empty array. The literal is split after \x18 because the f of
    // ftyp would otherwise be read as another hex digit.
    const QList<Case> cases{
        {QByteArray("\0\0\0\x18" "ftypM4A ", 12), QStringLiteral("m4a")},
        {"#!AMR\n", QStringLiteral("amr")},
        {"RIFF\x24\0\0\0WAVE", QStringLiteral("wav")},
        {"OggS\0\x02", QStringLiteral("ogg")},
        {"fLaC\0\0\0\x22", QStringLiteral("flac")},
        {"ID3\x04\0", QStringLiteral("mp3")},
        {QByteArray("\xFF\xFB\x90\x64", 4), QStringLiteral("mp3")},
        {QByteArray("\xFF\xF1\x50\x80", 4), QStringLiteral("aac")},
        {QByteArray("\xFF\xF9\x50\x80", 4), QStringLiteral("aac")},
        {QByteArray("\xFF", 1), QStringLiteral("audio")},
        {"ftyp", QStringLiteral("audio")}, // ftyp must sit at offset 4
        {"plain text", QStringLiteral("audio")},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.head.toHex().toStdString());
        // The names v0, v1 and so on carry no suffix, so the answer can come from the bytes alone.
        EXPECT_EQ(voiceCacheExtension(write(QStringLiteral("v%1").arg(index++), c.head)), c.extension);
    }
    EXPECT_THROW((void)voiceCacheExtension(m_dir.filePath(QStringLiteral("missing"))), ClientError);
}

TEST_F(ImVoiceCacheTest, Mp4IsUsableOnlyWhenItsBoxesCoverTheFileExactly)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        bool usable;
    };
    const QByteArray complete = completeM4a();
    // An ftyp box in the long form: a 32-bit length of 1 says that the real length follows the
    // type as 64 bits. Here that is 4 + 4 + 8 + 8 = 24.
    QByteArray largeSize = QByteArray(4, '\0') + "ftyp";
    qToBigEndian<quint32>(1, largeSize.data());
    QByteArray size64(8, '\0');
    qToBigEndian<quint64>(24, size64.data());
    largeSize += size64 + QByteArray(8, 'x');
    const QList<Case> cases{
        {"complete", complete, true},
        {"one byte after the last box", complete + 'x', false},
        {"15 bytes with ftyp at offset 4", QByteArray("\0\0\0\x0f" "ftypabcdefg", 15), false},
        {"no moov", mp4Box("ftyp", 8) + mp4Box("mdat", 16), false},
        {"empty mdat", mp4Box("ftyp", 8) + mp4Box("moov", 4) + mp4Box("mdat", 0), false},
        {"short ftyp", mp4Box("ftyp", 4) + mp4Box("moov", 4) + mp4Box("mdat", 4), false},
        {"box larger than the file", complete.left(complete.size() - 1), false},
        {"64-bit size and a box to the end", largeSize + mp4Box("moov", 2) + QByteArray("\0\0\0\0mdatxyz", 11), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isUsableVoiceCache(write(QString::fromLatin1(c.name), c.bytes)), c.usable);
    }
}

TEST_F(ImVoiceCacheTest, OtherFilesAreUsableUpToTheSizeLimit)
{
    EXPECT_TRUE(isUsableVoiceCache(write(QStringLiteral("a.ogg"), "OggS")));
    EXPECT_FALSE(isUsableVoiceCache(write(QStringLiteral("empty"), QByteArray())));
    EXPECT_FALSE(isUsableVoiceCache(m_dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(isUsableVoiceCache(QStringLiteral("  ")));

    const QString atLimit = m_dir.filePath(QStringLiteral("limit.mp3"));
    {
        QFile file(atLimit);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Resizing reaches the exact limit without building the content in memory. The zeros it
        // leaves match no signature, so for a file that is not MP4 only the size decides.
        ASSERT_TRUE(file.resize(ImVoiceCache::kMaxVoiceCacheBytes));
    }
    EXPECT_TRUE(isUsableVoiceCache(atLimit));
    {
        QFile file(atLimit);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(ImVoiceCache::kMaxVoiceCacheBytes + 1));
    }
    EXPECT_FALSE(isUsableVoiceCache(atLimit));
}

} // namespace
