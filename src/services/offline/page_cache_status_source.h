#pragma once

#include "stores/offline/offline_status_source.h"

#include <memory>

class PrimaryPageCache;

// The offline status views' window on the primary page cache: forwards their queries and requests, and
// re-emits the cache's notifications as the source's own signals.
class PageCacheStatusSource final : public OfflineStatusSource {
    Q_OBJECT

public:
    explicit PageCacheStatusSource(std::shared_ptr<PrimaryPageCache> cache, QObject *parent = nullptr);
    ~PageCacheStatusSource() override;

    [[nodiscard]] bool isEnabled() const override;
    [[nodiscard]] std::optional<QString> scope() const override;
    [[nodiscard]] qint64 generation() const override;
    [[nodiscard]] QSet<QString> staleSections() const override;
    void revalidate(const QString &section, bool includeExpired) override;
    void showView(const QString &section, const QString &view) override;
    [[nodiscard]] QString visibleView(const QString &section) const override;
    [[nodiscard]] bool hasVisibleFailure(const QString &section) const override;
    [[nodiscard]] bool takeFailureNotice(const QString &section) override;
    [[nodiscard]] QCoro::Task<void> withFreshReads(FreshAction action) override;

private:
    std::shared_ptr<PrimaryPageCache> m_cache;
};
