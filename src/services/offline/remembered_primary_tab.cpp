/*
 * Stores a page's tab choice through the page cache and reads it back, using a shared counter to
 * notice a choice made while the read was pending.
 */
#include "services/offline/remembered_primary_tab.h"

#include "services/offline/primary_page_cache.h"

RememberedPrimaryTab::RememberedPrimaryTab(PrimaryPageCache *cache, QString page)
    : m_cache(cache)
    , m_page(std::move(page))
{
}

QString RememberedPrimaryTab::key() const
{
    return QStringLiteral("selection.") + m_page;
}

qint64 RememberedPrimaryTab::touched()
{
    return m_counter->value++;
}

QCoro::Task<void> RememberedPrimaryTab::select(Json value)
{
    touched();
    const QPointer<PrimaryPageCache> cache = m_cache;
    if (cache)
        co_await cache->remember(key(), std::move(value));
}

QCoro::Task<std::optional<Json>> RememberedPrimaryTab::restore()
{
    const QPointer<PrimaryPageCache> cache = m_cache;
    const std::shared_ptr<Counter> counter = m_counter;
    if (!cache)
        co_return std::nullopt;
    // Counter, scope and generation are sampled before the read suspends, so the check after it
    // can drop a value made stale by a later pick or an account change.
    const qint64 before = counter->value;
    const std::optional<QString> scope = cache->scope();
    const qint64 generation = cache->generation();
    std::optional<Json> value = co_await cache->read(key());
    if (!cache || counter->value != before || !scope || !cache->isCurrent(*scope, generation))
        co_return std::nullopt;
    co_return value;
}
