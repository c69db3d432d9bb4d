/*
 * Exercises the on-disk image cache directly, without a loader or a network. A write stores a body
 * in a file named by the hash of its address, and the least recently used files go when the total
 * would pass the byte bound. A new cache over an existing folder rebuilds its bookkeeping from the
 * files there, which the tests use to imitate a restart. On Unix the folder and the cache's own
 * files must also end up accessible to their owner alone.
 */
#include "platform/images/image_disk_cache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The bounds below are multiples of this size plus a half, so it is plain how many bodies fit.
constexpr qint64 kCachedFileBytes = 1000;

QByteArray cachedFileBody(char fill)
{
    return QByteArray(kCachedFileBytes, fill);
}

TEST(ImageDiskCacheTest, KeyIsTheSha256OfTheAddress)
{
    // The name is 64 lower-case hex digits, so slashes and other special characters of an address
    // never reach the file system.
    EXPECT_EQ(ImageDiskCache::keyFor("https://example.com/a.png"),
        QString::fromLatin1(QCryptographicHash::hash("https://example.com/a.png", QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(ImageDiskCache::keyFor(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(ImageDiskCacheTest, EvictionKeepsTheBoundAndDropsTheLeastRecentlyUsedFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/images";
    // The bound is 2500 bytes: two bodies make 2000 and fit, a third would make 3000 and forces
    // one out.
    ImageDiskCache cache(folder, 2 * kCachedFileBytes + kCachedFileBytes / 2);

    ASSERT_TRUE(cache.write("a", cachedFileBody('a')));
    ASSERT_TRUE(cache.write("b", cachedFileBody('b')));
    // Without this read "a" would be the oldest entry, and writing "c" would evict it instead of
    // "b".
    ASSERT_TRUE(cache.read("a").has_value()) << "a is now used more recently than b";
    ASSERT_TRUE(cache.write("c", cachedFileBody('c')));

    EXPECT_EQ(cache.totalBytes(), 2 * kCachedFileBytes);
    EXPECT_FALSE(cache.read("b").has_value());
    EXPECT_EQ(cache.read("a"), cachedFileBody('a'));
    EXPECT_EQ(cache.read("c"), cachedFileBody('c'));
    // Looks at the folder itself, since a cache could forget an entry and still leave its file
    // behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);

    // Rewriting an address replaces its file instead of counting it twice.
    ASSERT_TRUE(cache.write("c", cachedFileBody('C')));
    // Counting the old and the new body together would give 3000 bytes and push out "a" for
    // nothing.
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
        // Lives in its own scope so that it is gone before the second cache opens the same folder.
        ImageDiskCache cache(dir.path(), 10 * kCachedFileBytes);
        ASSERT_TRUE(cache.write("old", cachedFileBody('o')));
        ASSERT_TRUE(cache.write("new", cachedFileBody('n')));
    }
    // The older file gets an older time than the newer, whatever the clock's resolution.
    QFile old(dir.path() + "/" + ImageDiskCache::keyFor("old"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // After a restart the order of use can only come from the files, so an hour's difference makes
    // "old" the first to go.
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

    // The bound is now 1500 bytes and the two bodies take 2000, so opening the folder already has
    // to drop one, before any write.
    ImageDiskCache restarted(dir.path(), kCachedFileBytes + kCachedFileBytes / 2);
    EXPECT_EQ(restarted.totalBytes(), kCachedFileBytes);
    EXPECT_FALSE(restarted.read("old").has_value());
    EXPECT_EQ(restarted.read("new"), cachedFileBody('n'));
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(foreign)) << "only the cache's own files are touched";
}

#ifdef Q_OS_UNIX
constexpr auto kOwnerFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr auto kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto kOthersBits = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Only the owner's bits, as the permissions Qt reports them (the owner's also appear as the user's).
bool ownerOnly(const QString &path, QFileDevice::Permissions owner)
{
    const QFileDevice::Permissions now = QFile::permissions(path);
    // Asks for every wanted owner bit and no group or other bit; extra owner or user bits are
    // ignored.
    return !(now & kOthersBits) && (now & owner) == owner;
}

TEST(ImageDiskCacheTest, PicturesAreKeptForTheUsersEyesOnlyAndAnOlderWideFolderIsNarrowedWhenOpened)
{
    const QFileDevice::Permissions wideFolder = kOwnerFolder | QFileDevice::ReadGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions wideFile = kOwnerFile | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    struct Case {
        const char *name;
        bool madeEarlier; // a folder and a file left by an older build, readable by everyone
        bool readFirst; // the first use is a read rather than a write
    };
    for (const Case &c : { Case { "a new folder", false, false }, Case { "an older folder, first read", true, true },
             Case { "an older folder, first written", true, false } }) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // Two levels below the temporary folder, so in the first case the cache has to create the
        // parent as well.
        const QString folder = dir.path() + "/cache/images";
        const QString earlier = folder + "/" + ImageDiskCache::keyFor("earlier");
        const QString foreign = folder + "/notes.txt";
        if (c.madeEarlier) {
            ASSERT_TRUE(QDir().mkpath(folder));
            // Set explicitly, because the process's umask could already have narrowed what
            // mkpath() made.
            ASSERT_TRUE(QFile::setPermissions(folder, wideFolder));
            for (const QString &path : { earlier, foreign }) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("x");
                file.close();
                ASSERT_TRUE(QFile::setPermissions(path, wideFile));
            }
        }
        ImageDiskCache cache(folder, 10 * kCachedFileBytes);
        // Narrowing must happen on either kind of first use; in the last case the write below is
        // the first.
        if (c.readFirst)
            EXPECT_EQ(cache.read("earlier"), QByteArray("x"));
        ASSERT_TRUE(cache.write("a", cachedFileBody('a')));

        EXPECT_TRUE(ownerOnly(folder, kOwnerFolder)) << Qt::hex << int(QFile::permissions(folder));
        const QString written = folder + "/" + ImageDiskCache::keyFor("a");
        EXPECT_TRUE(ownerOnly(written, kOwnerFile)) << Qt::hex << int(QFile::permissions(written));
        if (c.madeEarlier) {
            // In the last case this file is never read or written through the cache, so files
            // already there have to be narrowed too, not only those in use.
            EXPECT_TRUE(ownerOnly(earlier, kOwnerFile)) << Qt::hex << int(QFile::permissions(earlier));
            EXPECT_TRUE(QFile::permissions(foreign) & QFileDevice::ReadOther)
                << "a file that is not the cache's keeps its mode";
        }
    }
}
#endif

} // namespace
