/*
 * Holds one record per failed key and one notice flag shared by all sections and views. takeNotice
 * sets the flag; clear and reset lower it.
 */
#include "services/offline/page_cache_failure_ledger.h"

#include <algorithm>

void PageCacheFailureLedger::add(const QString &key, const Record &record)
{
    if (!m_records.contains(key))
        m_records.insert(key, record);
}

void PageCacheFailureLedger::clear(const QString &key)
{
    m_records.remove(key);
    // Also true for an empty table. With A and B eligible, clearing A keeps the flag; clearing B
    // then lowers it.
    if (std::none_of(m_records.cbegin(), m_records.cend(), [](const Record &r) { return r.eligible; }))
        m_noticeTaken = false;
}

void PageCacheFailureLedger::reset()
{
    m_records.clear();
    m_noticeTaken = false;
}

bool PageCacheFailureLedger::hasVisibleFailure(const QString &section, const QString &visibleView) const
{
    return std::any_of(m_records.cbegin(), m_records.cend(),
        [&](const Record &r) { return r.eligible && r.section == section && r.view == visibleView; });
}

bool PageCacheFailureLedger::takeNotice(const QString &section, const QString &visibleView)
{
    if (m_noticeTaken)
        return false;
    const bool matches = std::any_of(m_records.cbegin(), m_records.cend(),
        [&](const Record &r) { return r.notify && r.section == section && r.view == visibleView; });
    // A call that matches nothing leaves the notice available for the view it concerns.
    if (matches)
        m_noticeTaken = true;
    return matches;
}
