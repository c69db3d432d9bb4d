#pragma once

#include "api/client/page_cache_reader.h"
#include "async/serial_queue.h"
#include "async/single_flight.h"
#include "providers/state_holder.h"
#include "services/offline/fresh_read_zone.h"
#include "services/offline/page_cache_failure_ledger.h"
#include "services/offline/page_cache_memory.h"
#include "utils/clock.h"
#include "utils/instant.h"
#include "utils/json.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

class PreferencesStore;
class SealedPageStore;
class SecureStore;

// The display cache of the five primary pages, per signed-in account: the raw data of the GET answers they
// show and a few remembered values, sealed in the preferences store. A load serves the last copy at once and
// refreshes it in the background; a refresh that fails for want of network keeps the copy and records which
// section and view show old data, for the offline status views.
//
// Built with `enabled` false in this configuration: then it is never active, load just fetches and decodes,
// and nothing touches the preferences or the secure store. Active means enabled, configured with an account
// scope and not disposed.
//
// A change notifier: its state is a counter raised (from a later event, never while disposed) whenever what
// the offline status views read changed, so watchers of its provider rebuild and query it again.
// changes(section) tells a page that its visible data should be reloaded.
//
// It is also the network client's PageCacheReader: GETs naming an offline section go through load().
class PrimaryPageCache final : public StateHolder<quint64>, public PageCacheReader {
    Q_OBJECT

public:
    using RawFetch = std::function<QCoro::Task<Json>()>;

    static constexpr std::chrono::seconds kFreshFor { 30 };
    static constexpr std::chrono::hours kCopyLife { 30 * 24 };
    static constexpr int kRefreshFanOut = 3;

    // The stores and the clock must outlive the cache. `cacheNamespace` is CacheScope::cacheNamespace() of the
    // build.
    PrimaryPageCache(bool enabled, PreferencesStore &preferences, SecureStore &secureStore, QString cacheNamespace,
        Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~PrimaryPageCache() override;

    // Re-targets the cache at the account of `userId` (none or empty: signed out) and the session generation.
    // Any change empties every table and deletes the previous scope's stored entries and key.
    void configure(const std::optional<QString> &userId, qint64 generation);

    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    [[nodiscard]] bool isActive() const override { return m_enabled && m_scope.has_value() && !m_disposed; }
    [[nodiscard]] std::optional<QString> scope() const { return m_scope; }
    [[nodiscard]] qint64 generation() const { return m_generation; }
    [[nodiscard]] bool isCurrent(const QString &scope, qint64 generation) const;

    // Stale-while-revalidate read of one entry. `fetch` gives the raw data, `decode` turns raw data into the
    // result (and is also how a fetched or cached copy is validated). Fails with the fetch's or the decoder's
    // failure, or with the cancelled ApiException "账号已切换" when the account changed meanwhile.
    template<typename Decode>
    auto load(QString key, QString section, RawFetch fetch, Decode decode, std::optional<QString> view = std::nullopt,
        bool notifyFailure = true) -> QCoro::Task<std::invoke_result_t<const Decode &, const Json &>>
    {
        using Result = std::invoke_result_t<const Decode &, const Json &>;
        if (!isActive())
            co_return decode(co_await fetch());
        std::optional<Result> result;
        // Built apart from the co_await: GCC 12 destroys a capturing lambda written inside one twice.
        LoadRequest request { std::move(key), std::move(section), std::move(view), notifyFailure, std::move(fetch),
            [decode](const Json &raw) { (void)decode(raw); } };
        Deliver deliver = [&result, &decode](const Json &raw) { result.emplace(decode(raw)); };
        auto loading = loadRaw(std::move(request), std::move(deliver));
        co_await std::move(loading);
        co_return std::move(*result);
    }

    // The network client's read: `decode` keeps the caller's result, `validate` checks refreshed copies later.
    // An empty view is the section's own.
    QCoro::Task<void> load(PageCacheLoad pageLoad) override;

    // The memory copy, else the stored entry; none when inactive, absent or older than 30 days.
    [[nodiscard]] QCoro::Task<std::optional<Json>> read(QString key);
    // Queued sealed write; does nothing unless (scope, generation) is current. Fails when storing fails
    // (ClientError::pageCacheWrite "Display snapshot persistence failed", or the secure store's error).
    [[nodiscard]] QCoro::Task<void> write(QString key, Json data, QString scope, qint64 generation);
    // write() under the current scope and generation; never fails.
    [[nodiscard]] QCoro::Task<void> remember(QString key, Json data);
    // Stores {"allowed": false}; if that fails, clears the whole scope so no stale "allowed" can survive.
    [[nodiscard]] QCoro::Task<void> revokeReadGate(QString key);
    // Queued removal of every entry of the scope and of its key.
    [[nodiscard]] QCoro::Task<void> clearScope(QString scope);
    // clearScope() of the user's account scope, current or not, when the cache is enabled.
    [[nodiscard]] QCoro::Task<void> clearAccount(QString userId);

    // Refreshes the section's stale entries that its visible view shows, three at a time; with
    // `includeExpired`, first marks as stale those fetched 30 s ago or more.
    [[nodiscard]] QCoro::Task<void> revalidate(QString section, bool includeExpired = false);
    void showView(const QString &section, const QString &view);
    [[nodiscard]] QString visibleView(const QString &section) const;
    [[nodiscard]] bool hasVisibleFailure(const QString &section) const;
    // True once until every eligible failure has cleared or the account changed.
    [[nodiscard]] bool takeFailureNotice(const QString &section);
    [[nodiscard]] QSet<QString> staleSections() const;

    // Runs the action so that this cache's loads inside it fetch instead of serving a cached copy, and never
    // raise the automatic notice (see FreshReadZone for how far the zone reaches).
    template<typename Action> auto withFreshReads(Action action) -> std::invoke_result_t<Action &>
    {
        return FreshReadZone::run(m_zoneId, std::move(action));
    }

    // Inactive for good from now on. The tables go too: the fetch kept for an entry's later refresh holds the
    // network client's road, whose policies hold this cache, so kept they would keep each other alive.
    void dispose();
    [[nodiscard]] bool isDisposed() const { return m_disposed; }

Q_SIGNALS:
    void changes(const QString &section);

private:
    using Deliver = std::function<void(const Json &)>;
    struct LoadRequest {
        QString key;
        QString section;
        std::optional<QString> view;
        bool notifyFailure = true;
        RawFetch fetch;
        std::function<void(const Json &)> validate; // decodes and drops the result; throws when it fails
    };
    struct LoadContext;
    struct Revalidator;
    [[nodiscard]] QCoro::Task<void> loadRaw(LoadRequest request, Deliver deliver);
    [[nodiscard]] QCoro::Task<void> runLoad(LoadRequest request, Deliver deliver, bool fresh);
    [[nodiscard]] QCoro::Task<Json> sharedFetch(const Revalidator &revalidator);
    [[nodiscard]] QCoro::Task<Json> runFetch(Revalidator revalidator);
    [[nodiscard]] QCoro::Task<void> startRevalidation(const QString &key);
    [[nodiscard]] QCoro::Task<void> refreshKey(Revalidator revalidator);
    void recordFailure(const LoadContext &context, std::exception_ptr error, bool automatic);
    void lowerFreshCount(const QString &key);
    void markStale(const QString &key, const QString &section);
    [[nodiscard]] bool isVisibleIn(const QString &key, const QString &section) const;
    [[nodiscard]] bool isCurrent(const LoadContext &context) const;
    void notifyListeners();
    void announce(const QString &section);
    void resetTables();

    const bool m_enabled;
    const QString m_namespace;
    const FreshReadZone::Id m_zoneId;
    Clock &m_clock;
    std::shared_ptr<SealedPageStore> m_store; // shared with queued jobs that may outlive the cache
    SerialQueue m_queue;

    std::optional<QString> m_scope;
    qint64 m_generation = 0;
    bool m_disposed = false;

    PageCacheMemory m_memory;
    QHash<QString, Instant> m_fetchTimes;
    std::vector<std::pair<QString, QString>> m_stale; // key to section, in marking order
    PageCacheFailureLedger m_failures;
    QHash<QString, QString> m_views;
    QHash<QString, QString> m_sections;
    QHash<QString, bool> m_notifyFlags;
    QHash<QString, QString> m_visibleViews;
    std::vector<std::pair<QString, std::shared_ptr<Revalidator>>> m_revalidators; // in registration order
    QHash<QString, std::shared_ptr<SingleFlight<Json>>> m_fetches;
    QHash<QString, std::shared_ptr<SingleFlight<void>>> m_revalidations;
    QHash<QString, int> m_freshReadCounts;
};
