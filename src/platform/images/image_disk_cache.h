#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>

// Downloaded picture files in a private directory (owner-only, its files readable by the user only), one file per
// address named by the SHA-256 of the address.
// Files are written under a temporary name and renamed when complete, so a reader never sees half a file.
// The total size stays within the bound: the files used longest ago go first. Safe to call from worker
// threads; the directory is scanned on first use, not at construction.
class ImageDiskCache final {
public:
    ImageDiskCache(QString directory, qint64 maxBytes);

    // Lower-case hex SHA-256 of the address's UTF-8 bytes.
    [[nodiscard]] static QString keyFor(const QString &address);

    // The stored bytes, marking the file as just used; none when absent or unreadable.
    [[nodiscard]] std::optional<QByteArray> read(const QString &address);
    // False when the bytes could not be stored (a write failure, or larger than the whole bound).
    bool write(const QString &address, const QByteArray &bytes);
    void remove(const QString &address);

    [[nodiscard]] qint64 totalBytes();
    [[nodiscard]] qint64 maxBytes() const { return m_maxBytes; }
    [[nodiscard]] QString directory() const { return m_directory; }

private:
    struct Entry {
        qint64 size = 0;
        // Order of last use: higher is more recent.
        quint64 usedAt = 0;
    };

    void indexLocked();
    void evictLocked();
    void forgetLocked(const QString &key);
    [[nodiscard]] QString pathOf(const QString &key) const;

    const QString m_directory;
    const qint64 m_maxBytes;
    QMutex m_mutex;
    bool m_indexed = false;
    QHash<QString, Entry> m_entries;
    qint64 m_totalBytes = 0;
    quint64 m_useCounter = 0;
};
