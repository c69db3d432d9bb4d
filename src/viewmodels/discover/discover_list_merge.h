#pragma once

#include <QList>
#include <QSet>
#include <QtGlobal>

// The list rules of the discover tabs, for any record with an integer `id`.
namespace DiscoverListMerge {

// The current list, then each new item whose id is not yet there; a repeat inside the new items keeps the first.
template<class T> QList<T> appendUnique(const QList<T> &current, const QList<T> &added)
{
    QList<T> merged = current;
    QSet<qint64> ids;
    for (const T &item : current)
        ids.insert(item.id);
    for (const T &item : added) {
        if (ids.contains(item.id))
            continue;
        ids.insert(item.id);
        merged.append(item);
    }
    return merged;
}

// Every item with the record's id is replaced in place; without one the record is appended at the end.
template<class T> QList<T> upsert(const QList<T> &current, const T &record)
{
    QList<T> merged = current;
    bool found = false;
    for (T &item : merged) {
        if (item.id == record.id) {
            item = record;
            found = true;
        }
    }
    if (!found)
        merged.append(record);
    return merged;
}

} // namespace DiscoverListMerge
