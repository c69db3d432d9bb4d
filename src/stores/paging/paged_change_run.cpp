/*
 * Applies one entity change to the item copies handed in and remembers the outcomes by key, so
 * that copies at the same revision end up with the same content and the same new revision. A list
 * is walked in full first and shrunk afterwards.
 */
#include "stores/paging/paged_change_run.h"

#include "stores/paging/paged_pages.h"

PagedChangeRun::PagedChangeRun(const PagedChangeApplier &apply, const EntityChange &change, PagedPages &pages)
    : m_apply(apply)
    , m_change(change)
    , m_pages(pages)
{
}

PagedItemChange PagedChangeRun::apply(PagedItem &item)
{
    const auto known = m_outcomes.constFind(item.key);
    // An outcome holds only for the revision it was worked out from; a copy at another revision
    // goes through the applier again and replaces the remembered outcome.
    if (known != m_outcomes.cend() && known->oldRevision == item.revision) {
        if (known->result == PagedItemChange::Updated)
            item = known->item;
        return known->result;
    }
    const quint64 oldRevision = item.revision;
    const PagedItemChange result = m_apply(item.value, m_change);
    if (result == PagedItemChange::Updated)
        item.revision = m_pages.nextRevision();
    // Stored after the revision was raised, so the next copy takes over the new number too. An
    // Unchanged result isn't kept: the applier simply runs again.
    if (result != PagedItemChange::Unchanged)
        m_outcomes.insert(item.key, Outcome { oldRevision, result, item });
    return result;
}

void PagedChangeRun::applyAll(QList<PagedItem> &items)
{
    QList<qsizetype> removed;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (apply(items[i]) == PagedItemChange::Removed)
            removed.append(i);
    }
    // From the back, so the noted positions stay right: of 1 and 3, row 3 goes first and row 1
    // hasn't moved.
    for (qsizetype i = removed.size() - 1; i >= 0; --i)
        items.removeAt(removed.at(i));
}
