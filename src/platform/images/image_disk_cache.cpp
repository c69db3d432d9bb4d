/*
 * Keeps downloaded bytes as one file per address and holds the folder under a byte limit by
 * deleting the least recently used. The first operation that takes the mutex reads the folder into
 * m_entries; from then on that index, not the folder, decides what is stored. Helpers ending in
 * Locked expect the caller to hold the mutex, and m_totalBytes must stay the sum of the indexed
 * sizes.
 */
#include "platform/images/image_disk_cache.h"

#include "platform/storage/owner_only_files.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <vector>

namespace {

// A stored file, and the temporary file QSaveFile leaves behind when a write was cut short. Made on first use:
// a pattern defined at namespace scope would be built at every start, before the first window.
const QRegularExpression &imageCacheFileName()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    return pattern;
}

const QRegularExpression &imageCacheLeftoverName()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}\\.[A-Za-z0-9]+")));
    return pattern;
}

} // namespace

ImageDiskCache::ImageDiskCache(QString directory, qint64 maxBytes)
    : m_directory(std::move(directory))
    , m_maxBytes(std::max<qint64>(0, maxBytes))
{
}

QString ImageDiskCache::keyFor(const QString &address)
{
    // The digest is 64 lowercase hex digits, the form the index's file name pattern accepts;
    // another form would leave stored files unseen after a restart.
    return QString::fromLatin1(QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString ImageDiskCache::pathOf(const QString &key) const
{
    return m_directory + QLatin1Char('/') + key;
}

void ImageDiskCache::indexLocked()
{
    if (m_indexed)
        return;
    // Set before the folder is looked at, so a missing folder counts as an empty index and is not
    // scanned later.
    m_indexed = true;
    const QDir dir(m_directory);
    if (!dir.exists())
        return;
    // The pictures the user looked at are nobody else's business: a folder made by an older build, under a wider
    // umask, is narrowed with its files.
    OwnerOnlyFiles::makeFolder(m_directory);
    OwnerOnlyFiles::narrowFiles(
        m_directory, [](const QString &name) { return imageCacheFileName().match(name).hasMatch(); });
    struct Found {
        QString key;
        qint64 size;
        QDateTime modified;
    };
    std::vector<Found> found;
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString name = info.fileName();
        if (imageCacheFileName().match(name).hasMatch())
            found.push_back({ name, info.size(), info.lastModified() });
        else if (imageCacheLeftoverName().match(name).hasMatch())
            QFile::remove(info.absoluteFilePath());
    }
    // The order of use survives a restart through the files' modification times.
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return a.modified != b.modified ? a.modified < b.modified : a.key < b.key;
    });
    for (const Found &file : found) {
        // The oldest file gets the lowest number: files changed at 9:00, 10:00 and 11:00 get 1, 2
        // and 3, and are evicted in that order unless a read renumbers them.
        m_entries.insert(file.key, { file.size, ++m_useCounter });
        m_totalBytes += file.size;
    }
    evictLocked();
}

std::optional<QByteArray> ImageDiskCache::read(const QString &address)
{
    QMutexLocker lock(&m_mutex);
    indexLocked();
    const QString key = keyFor(address);
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return std::nullopt;
    QFile file(pathOf(key));
    if (!file.open(QIODevice::ReadOnly)) {
        // An entry whose file no longer opens is dropped with its size, so the caller sees a plain
        // miss.
        forgetLocked(key);
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    it->usedAt = ++m_useCounter;
    file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return bytes;
}

bool ImageDiskCache::write(const QString &address, const QByteArray &bytes)
{
    QMutexLocker lock(&m_mutex);
    indexLocked();
    // Refused before anything is touched: a body larger than the whole limit would push out every
    // other picture and then itself.
    if (bytes.size() > m_maxBytes)
        return false;
    if (!OwnerOnlyFiles::makeFolder(m_directory))
        return false;
    const QString key = keyFor(address);
    QSaveFile file(pathOf(key));
    // QSaveFile gives a new file the umask's mode: narrowed before a byte is written.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(OwnerOnlyFiles::kFilePermissions)) {
        file.cancelWriting();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit())
        return false;
    // The replaced copy's size is taken off first: with 80 bytes in total, writing 50 over an old
    // 30 gives 80 - 30 + 50 = 100.
    forgetLocked(key);
    m_entries.insert(key, { bytes.size(), ++m_useCounter });
    m_totalBytes += bytes.size();
    evictLocked();
    return true;
}

void ImageDiskCache::remove(const QString &address)
{
    QMutexLocker lock(&m_mutex);
    indexLocked();
    const QString key = keyFor(address);
    if (m_entries.contains(key))
        QFile::remove(pathOf(key));
    forgetLocked(key);
}

qint64 ImageDiskCache::totalBytes()
{
    QMutexLocker lock(&m_mutex);
    indexLocked();
    return m_totalBytes;
}

void ImageDiskCache::forgetLocked(const QString &key)
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend())
        return;
    m_totalBytes -= it->size;
    m_entries.erase(it);
}

void ImageDiskCache::evictLocked()
{
    // With a limit of 100 and sizes 40, 50 and 30 in order of use, the total of 120 loses the 40
    // and stops at 80. A picture just written has the highest number, so it outlasts the others.
    while (m_totalBytes > m_maxBytes && !m_entries.isEmpty()) {
        auto oldest = m_entries.cbegin();
        for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
            if (it->usedAt < oldest->usedAt)
                oldest = it;
        }
        // Copied, because forgetLocked erases the entry this iterator points at.
        const QString key = oldest.key();
        QFile::remove(pathOf(key));
        forgetLocked(key);
    }
}
