#pragma once

#include "utils/json.h"

#include <QString>
#include <QStringList>

#include <vector>

// The page cache's in-memory copies: raw data by key, oldest first, bounded in count and in the UTF-8 size of
// their JSON texts. A new copy of a key becomes the newest; the oldest copies go first when a bound is passed.
class PageCacheMemory final {
public:
    static constexpr int kMaxEntries = 32;
    static constexpr qint64 kMaxBytes = 8'388'608;

    // The copy, or nullptr; valid until the next change.
    [[nodiscard]] const Json *find(const QString &key) const;
    void put(const QString &key, Json raw);
    void remove(const QString &key);
    void clear();

    [[nodiscard]] int count() const { return static_cast<int>(m_copies.size()); }
    [[nodiscard]] qint64 totalBytes() const { return m_totalBytes; }
    // Oldest first.
    [[nodiscard]] QStringList keys() const;

private:
    struct Copy {
        QString key;
        Json raw;
        qint64 bytes = 0;
    };

    std::vector<Copy> m_copies; // a few dozen at most: linear search is the fastest there is
    qint64 m_totalBytes = 0;
};
