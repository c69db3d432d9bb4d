#pragma once

#include "stores/paging/paged_page.h"

#include <QHash>

class PagedPages;

// One change applied to every copy of the items a paged store keeps (the shown rows, the kept rows, every page):
// the first copy of a key decides for every copy that shares its revision, others are applied anew.
class PagedChangeRun final {
public:
    PagedChangeRun(const PagedChangeApplier &apply, const EntityChange &change, PagedPages &pages);

    // Applies the change to item; an updated item gets a new revision.
    PagedItemChange apply(PagedItem &item);
    // Applies it to every item, taking out those it removes.
    void applyAll(QList<PagedItem> &items);

private:
    struct Outcome {
        quint64 oldRevision;
        PagedItemChange result;
        PagedItem item;
    };

    const PagedChangeApplier &m_apply;
    const EntityChange &m_change;
    PagedPages &m_pages;
    QHash<QString, Outcome> m_outcomes;
};
