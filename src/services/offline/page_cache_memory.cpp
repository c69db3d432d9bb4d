/*
 * Keeps copies ordered from oldest to newest write, with a running byte total that every insertion
 * and removal must adjust. Reading does not move a copy, so eviction goes by write order, not by
 * use.
 */
#include "services/offline/page_cache_memory.h"

#include <algorithm>

const Json *PageCacheMemory::find(const QString &key) const
{
    const auto it = std::find_if(m_copies.begin(), m_copies.end(), [&key](const Copy &c) { return c.key == key; });
    // The pointer leads into the list, so use it before the next put, remove or clear.
    return it == m_copies.end() ? nullptr : &it->raw;
}

void PageCacheMemory::put(const QString &key, Json raw)
{
    // Takes the old copy's bytes off the total and lets the key re-enter as newest.
    remove(key);
    // Measured before raw is moved away below.
    const auto bytes = static_cast<qint64>(raw.dump().size());
    m_copies.push_back(Copy { key, std::move(raw), bytes });
    m_totalBytes += bytes;
    // The newest copy itself goes too when it alone passes the byte bound.
    while (!m_copies.empty() && (count() > kMaxEntries || m_totalBytes > kMaxBytes)) {
        m_totalBytes -= m_copies.front().bytes;
        m_copies.erase(m_copies.begin());
    }
}

void PageCacheMemory::remove(const QString &key)
{
    const auto it = std::find_if(m_copies.begin(), m_copies.end(), [&key](const Copy &c) { return c.key == key; });
    if (it == m_copies.end())
        return;
    m_totalBytes -= it->bytes;
    m_copies.erase(it);
}

void PageCacheMemory::clear()
{
    m_copies.clear();
    m_totalBytes = 0;
}

QStringList PageCacheMemory::keys() const
{
    QStringList keys;
    keys.reserve(count());
    for (const Copy &copy : m_copies)
        keys.append(copy.key);
    return keys;
}
