#include "platform/images/image_disk_cache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kCachedFileBytes = 1000;

QByteArray cachedFileBody(char fill)
{
    return QByteArray(kCachedFileBytes, fill);
}

TEST(ImageDiskCacheTest, KeyIsTheSha256OfTheAddress)
{
    EXPECT_EQ(ImageDiskCache::keyFor("https://example.com/a.png"),
        QString::fromLatin1(QCryptographicHash::hash("https://example.com/a.png", QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(ImageDiskCache::keyFor(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(ImageDiskCacheTest, EvictionKeepsTheBoundAndDropsTheLeastRecentlyUsedFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/images";
    ImageDiskCache cache(folder, 2 * kCachedFileBytes + kCachedFileBytes / 2);

    ASSERT_TRUE(cache.write("a", cachedFileBody('a')));
    ASSERT_TRUE(cache.write("b", cachedFileBody('b')));
    ASSERT_TRUE(cache.read("a").has_value()) << "a is now used more recently than b";
    ASSERT_TRUE(cache.write("c", cachedFileBody('c')));

    EXPECT_EQ(cache.totalBytes(), 2 * kCachedFileBytes);
    EXPECT_FALSE(cache.read("b").has_value());
    EXPECT_EQ(cache.read("a"), cachedFileBody('a'));
    EXPECT_EQ(cache.read("c"), cachedFileBody('c'));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);

    // Rewriting an address replaces its file instead of counting it twice.
    ASSERT_TRUE(cache.write("c", cachedFileBody('C')));
    EXPECT_EQ(cache.totalBytes(), 2 * kCachedFileBytes);
    EXPECT_EQ(cache.read("c"), cachedFileBody('C'));

    // A body larger than the whole bound is not stored and evicts nothing.
    EXPECT_FALSE(cache.write("huge", QByteArray(3 * kCachedFileBytes, 'h')));
    EXPECT_EQ(cache.totalBytes(), 2 * kCachedFileBytes);
}

TEST(ImageDiskCacheTest, ARestartFindsTheFilesDropsLeftoversAndAppliesASmallerBound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        ImageDiskCache cache(dir.path(), 10 * kCachedFileBytes);
        ASSERT_TRUE(cache.write("old", cachedFileBody('o')));
        ASSERT_TRUE(cache.write("new", cachedFileBody('n')));
    }
    // The older file gets an older time than the newer, whatever the clock's resolution.
    QFile old(dir.path() + "/" + ImageDiskCache::keyFor("old"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
    old.close();
    // What an interrupted write leaves behind, and a file that is not the cache's.
    const QString leftover = dir.path() + "/" + ImageDiskCache::keyFor("cut") + ".Xa12Bc";
    const QString foreign = dir.path() + "/notes.txt";
    for (const QString &path : { leftover, foreign }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    ImageDiskCache restarted(dir.path(), kCachedFileBytes + kCachedFileBytes / 2);
    EXPECT_EQ(restarted.totalBytes(), kCachedFileBytes);
    EXPECT_FALSE(restarted.read("old").has_value());
    EXPECT_EQ(restarted.read("new"), cachedFileBody('n'));
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(foreign)) << "only the cache's own files are touched";
}

} // namespace
