/*
 * Adapts the primary page cache to the interface the offline status views use. It holds nothing
 * but the shared pointer, so answers reflect the cache's tables at the moment of the call, while
 * signals travel the other way through connections made in the constructor.
 */
#include "services/offline/page_cache_status_source.h"

#include "async/fire_and_forget.h"
#include "services/offline/primary_page_cache.h"

PageCacheStatusSource::PageCacheStatusSource(std::shared_ptr<PrimaryPageCache> cache, QObject *parent)
    : OfflineStatusSource(parent)
    , m_cache(std::move(cache))
{
    // Both connections go through m_cache because the parameter was moved from and is null by now.
    connect(m_cache.get(), &StateHolderBase::stateChanged, this, &OfflineStatusSource::stateChanged);
    connect(m_cache.get(), &PrimaryPageCache::changes, this, &OfflineStatusSource::changes);
}

PageCacheStatusSource::~PageCacheStatusSource() = default;

bool PageCacheStatusSource::isEnabled() const
{
    return m_cache->isEnabled();
}

std::optional<QString> PageCacheStatusSource::scope() const
{
    return m_cache->scope();
}

qint64 PageCacheStatusSource::generation() const
{
    return m_cache->generation();
}

QSet<QString> PageCacheStatusSource::staleSections() const
{
    return m_cache->staleSections();
}

void PageCacheStatusSource::revalidate(const QString &section, bool includeExpired)
{
    // The interface returns nothing to wait for, so the task runs detached. The cache takes the
    // section by value, which lets the refresh outlast the caller's string.
    fireAndForget(m_cache->revalidate(section, includeExpired));
}

void PageCacheStatusSource::showView(const QString &section, const QString &view)
{
    m_cache->showView(section, view);
}

QString PageCacheStatusSource::visibleView(const QString &section) const
{
    return m_cache->visibleView(section);
}

bool PageCacheStatusSource::hasVisibleFailure(const QString &section) const
{
    return m_cache->hasVisibleFailure(section);
}

bool PageCacheStatusSource::takeFailureNotice(const QString &section)
{
    return m_cache->takeFailureNotice(section);
}

QCoro::Task<void> PageCacheStatusSource::withFreshReads(FreshAction action)
{
    return m_cache->withFreshReads(std::move(action));
}
