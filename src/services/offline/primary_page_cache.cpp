/*
 * Answers page loads from a stored copy while a refresh runs, or from the network when no usable
 * copy exists. A load goes from load() through loadRaw() to runLoad(), which reads the copy,
 * registers how to refetch the key and then delivers data. Loads and background refreshes share
 * sharedFetch() and runFetch(), where a good answer is stored and its stale mark and failure are
 * cleared. The account or the cache itself can go away during an await, so coroutines test a
 * QPointer and the scope and generation they started with before touching the tables again.
 */
#include "services/offline/primary_page_cache.h"

#include "async/event_loop.h"
#include "async/fire_and_forget.h"
#include "services/chat_cache/cache_scope.h"
#include "services/offline/page_cache_failure.h"
#include "services/offline/sealed_page_store.h"

#include <QPointer>

#include <algorithm>
#include <atomic>

// What a load knew when it started: its account, generation, entry and how it is shown.
struct PrimaryPageCache::LoadContext {
    // Scope and generation are compared together by isCurrent(): the same account signing in again
    // has an equal scope but a new generation.
    QString scope;
    qint64 generation = 0;
    QString key;
    QString section;
    QString view;
    bool notifyFailure = true;
};

// The refresh function a load registers for its key: the load's context, fetch and validation.
struct PrimaryPageCache::Revalidator {
    // Coroutines take this struct by value, so replacing or erasing the table's entry does not
    // disturb a refresh under way.
    LoadContext context;
    RawFetch fetch;
    std::function<void(const Json &)> validate;
};

namespace {

// Distinct ids keep a fresh-read zone of one cache from making another cache's loads fresh. The
// counter is atomic, so concurrent constructions still get different values, starting at 1.
FreshReadZone::Id nextZoneId()
{
    static std::atomic<FreshReadZone::Id> last { 0 };
    return ++last;
}

// Gives the plain store call the task form of a queue job. The by-value parameters live in the
// coroutine frame, so the job needs nothing from the cache.
QCoro::Task<void> removeStored(std::shared_ptr<SealedPageStore> store, QString scope, QString key)
{
    store->remove(scope, key);
    co_return;
}

template<typename V> auto findKey(std::vector<std::pair<QString, V>> &table, const QString &key)
{
    return std::find_if(table.begin(), table.end(), [&key](const auto &entry) { return entry.first == key; });
}

// Erasing one match is enough: code that adds to these tables looks the key up first, so a key
// occurs at most once.
template<typename V> void eraseKey(std::vector<std::pair<QString, V>> &table, const QString &key)
{
    const auto it = findKey(table, key);
    if (it != table.end())
        table.erase(it);
}

} // namespace

PrimaryPageCache::PrimaryPageCache(bool enabled, PreferencesStore &preferences, SecureStore &secureStore,
    QString cacheNamespace, Clock &clock, QObject *parent)
    : StateHolder<quint64>(0, parent)
    , m_enabled(enabled)
    , m_namespace(std::move(cacheNamespace))
    , m_zoneId(nextZoneId())
    , m_clock(clock)
    , m_store(std::make_shared<SealedPageStore>(preferences, secureStore, clock))
{
}

PrimaryPageCache::~PrimaryPageCache() = default;

// isActive() must come first, as it guarantees that m_scope holds a value to dereference.
bool PrimaryPageCache::isCurrent(const QString &scope, qint64 generation) const
{
    return isActive() && *m_scope == scope && m_generation == generation;
}

bool PrimaryPageCache::isCurrent(const LoadContext &context) const
{
    return isCurrent(context.scope, context.generation);
}

void PrimaryPageCache::configure(const std::optional<QString> &userId, qint64 generation)
{
    if (m_disposed)
        return;
    std::optional<QString> next;
    if (m_enabled && userId && !userId->isEmpty())
        next = CacheScope::accountScope(m_namespace, *userId);
    // Moving from generation 4 to 5 with the same account passes this test and starts over;
    // repeating an identical pair leaves the tables alone.
    if (next == m_scope && generation == m_generation)
        return;
    // The new scope and generation are in place before anything else runs, so tasks still waiting
    // for the previous account fail their isCurrent() check.
    const std::optional<QString> old = std::exchange(m_scope, next);
    m_generation = generation;
    resetTables();
    // Every new sign-in is a new generation, so the previous scope goes even when the account is the same:
    // entries survive restarts within one sign-in, never a sign-out.
    if (old)
        fireAndForget(clearScope(*old), [](std::exception_ptr) {});
    notifyListeners();
}

// The flight tables go as well, so a new account's load of the same key cannot join a fetch begun
// for the previous one.
void PrimaryPageCache::resetTables()
{
    m_memory.clear();
    m_fetchTimes.clear();
    m_stale.clear();
    m_failures.reset();
    m_views.clear();
    m_sections.clear();
    m_notifyFlags.clear();
    m_visibleViews.clear();
    m_revalidators.clear();
    m_fetches.clear();
    m_revalidations.clear();
    m_freshReadCounts.clear();
}

QCoro::Task<void> PrimaryPageCache::load(PageCacheLoad pageLoad)
{
    if (!isActive()) {
        const Json raw = co_await pageLoad.loader();
        pageLoad.decode(raw);
        co_return;
    }
    // An empty view becomes none here, and runLoad() then uses the section's name as the view.
    std::optional<QString> view;
    if (!pageLoad.view.isEmpty())
        view = pageLoad.view;
    // A refresh validates long after this read: it must not write into the caller's result.
    auto validate = pageLoad.validate ? std::move(pageLoad.validate) : pageLoad.decode;
    LoadRequest request { std::move(pageLoad.key), std::move(pageLoad.section), std::move(view), pageLoad.notifyFailure,
        std::move(pageLoad.loader), std::move(validate) };
    auto loading = loadRaw(std::move(request), std::move(pageLoad.decode));
    co_await std::move(loading);
}

QCoro::Task<void> PrimaryPageCache::loadRaw(LoadRequest request, Deliver deliver)
{
    // The zone is read before the first await, while the caller's zone is still the current one.
    const FreshReadZone::Id zone = FreshReadZone::current();
    std::exception_ptr failure;
    try {
        co_await runLoad(std::move(request), deliver, zone == m_zoneId);
    } catch (...) {
        // The exception is carried out of the handler because C++ forbids co_await inside a catch
        // block, and the zone has to be restored on failure too.
        failure = std::current_exception();
    }
    // The caller continues inside the zone the load started in, so its next load is fresh as well.
    co_await FreshReadZone::resumeIn(zone);
    if (failure)
        std::rethrow_exception(failure);
}

// The cache must be active on entry, since m_scope is dereferenced unchecked; both forms of load()
// test that first.
QCoro::Task<void> PrimaryPageCache::runLoad(LoadRequest request, Deliver deliver, bool fresh)
{
    const QPointer<PrimaryPageCache> self(this);
    const QString key = request.key;
    LoadContext context { *m_scope, m_generation, key, request.section, request.view.value_or(request.section),
        request.notifyFailure };
    // Counted before the first await, so that a background refresh failing in the meantime already
    // sees a fresh load in progress and raises no notice.
    if (fresh)
        ++m_freshReadCounts[key];
    // The latest load of a key decides its view, section and notification flag.
    m_views.insert(key, context.view);
    m_sections.insert(key, context.section);
    m_notifyFlags.insert(key, context.notifyFailure);

    const std::optional<Json> cached = co_await read(key);
    if (!self || !isCurrent(context))
        std::rethrow_exception(PageCacheFailure::accountSwitched());

    // The newest fetch replaces an earlier one for the key but keeps its place in the registration
    // order.
    auto revalidator = std::make_shared<Revalidator>(Revalidator { context, request.fetch, request.validate });
    if (const auto it = findKey(m_revalidators, key); it != m_revalidators.end())
        it->second = revalidator;
    else
        m_revalidators.emplace_back(key, revalidator);

    // A fresh load goes to the network even when a copy was read. The copy matters only on
    // failure: with one, the failure is recorded as old data still on hand; without one, it just
    // goes to the caller.
    if (fresh) {
        std::exception_ptr failure;
        try {
            const Json raw = co_await sharedFetch(*revalidator);
            deliver(raw);
        } catch (...) {
            failure = std::current_exception();
        }
        if (self && failure && cached)
            recordFailure(context, failure, false);
        // After an account change the counts were reset, and lowering now could take away the
        // count of a new load of the same key.
        if (self && isCurrent(context))
            lowerFreshCount(key);
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }

    if (cached) {
        bool decoded = false;
        try {
            deliver(*cached);
            decoded = true;
        } catch (...) {
            // A copy of an older shape: fetch as if there were none.
        }
        if (decoded) {
            // A copy fetched 10 s ago is delivered without a refresh; at exactly 30 s it is
            // refreshed. An entry from an earlier run has no fetch time in this session and is
            // therefore refreshed too.
            const auto fetched = m_fetchTimes.constFind(key);
            if (fetched != m_fetchTimes.cend() && m_clock.now() - *fetched < kFreshFor)
                co_return;
            // Marked before the refresh starts, so the status views can report old data while it
            // runs; runFetch() removes the mark on success.
            markStale(key, context.section);
            notifyListeners();
            fireAndForget(startRevalidation(key));
            co_return;
        }
    }
    // With no usable copy the caller waits for the network, and a failure reaches it directly
    // without being recorded by this load.
    deliver(co_await sharedFetch(*revalidator));
}

QCoro::Task<Json> PrimaryPageCache::sharedFetch(const Revalidator &revalidator)
{
    // The flight stays in the table between fetches and is shared by loads and refreshes of the
    // key. The lambda copies the revalidator, as the reference may not last until it runs.
    auto &flight = m_fetches[revalidator.context.key];
    if (!flight)
        flight = std::make_shared<SingleFlight<Json>>();
    return flight->run([this, revalidator]() { return runFetch(revalidator); });
}

QCoro::Task<Json> PrimaryPageCache::runFetch(Revalidator revalidator)
{
    const QPointer<PrimaryPageCache> self(this);
    const LoadContext &context = revalidator.context;
    Json raw = co_await revalidator.fetch();
    // Validation throws on data that does not decode, before the store or memory is touched, so a
    // bad answer cannot replace a good copy.
    revalidator.validate(raw);
    if (!self || !isCurrent(context))
        std::rethrow_exception(PageCacheFailure::accountSwitched());
    try {
        co_await write(context.key, raw, context.scope, context.generation);
    } catch (...) {
        // The copy still serves this session from memory.
    }
    // Checked a second time because the account may have changed while the write was waiting.
    if (self && isCurrent(context)) {
        m_memory.put(context.key, raw);
        m_fetchTimes.insert(context.key, m_clock.now());
        eraseKey(m_stale, context.key);
        m_failures.clear(context.key);
        notifyListeners();
    }
    co_return raw;
}

QCoro::Task<void> PrimaryPageCache::startRevalidation(const QString &key)
{
    const auto it = findKey(m_revalidators, key);
    // A key without a registered fetch yields a finished task. That lambda captures nothing, so
    // its coroutine does not depend on the temporary closure.
    if (it == m_revalidators.end())
        return []() -> QCoro::Task<void> { co_return; }();
    const std::shared_ptr<Revalidator> revalidator = it->second;
    // Refreshes have a flight table of their own because refreshKey() waits on the key's fetch
    // flight in turn.
    auto &flight = m_revalidations[key];
    if (!flight)
        flight = std::make_shared<SingleFlight<void>>();
    return flight->run([this, revalidator]() { return refreshKey(*revalidator); });
}

// Failures end here as records instead of exceptions, which lets callers detach the task or await
// it without a handler.
QCoro::Task<void> PrimaryPageCache::refreshKey(Revalidator revalidator)
{
    const QPointer<PrimaryPageCache> self(this);
    const LoadContext &context = revalidator.context;
    if (!isCurrent(context))
        co_return;
    std::exception_ptr failure;
    try {
        co_await sharedFetch(revalidator);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        recordFailure(context, failure, true);
        co_return;
    }
    // The page's reload finds a fetch time set moments ago, so it is served from the copy and does
    // not start another refresh.
    if (isCurrent(context) && m_notifyFlags.value(context.key) && isVisibleIn(context.key, context.section))
        announce(context.section);
}

// Sorts a failure three ways: ignored ones, or those of a past account, leave no trace; definitive
// ones delete the copy and its refetch entry; the rest keep the copy and mark it stale.
void PrimaryPageCache::recordFailure(const LoadContext &context, std::exception_ptr error, bool automatic)
{
    const PageCacheFailure::Kind kind = PageCacheFailure::classify(error);
    if (kind == PageCacheFailure::Kind::Ignored || !isCurrent(context))
        return;
    const QString &key = context.key;
    if (kind == PageCacheFailure::Kind::Definitive) {
        fireAndForget(m_queue.enqueue(
            [store = m_store, scope = context.scope, key]() { return removeStored(store, scope, key); }));
        // Has to be worked out before the erasures below remove the marks it looks for.
        const bool wasShownOld = findKey(m_stale, key) != m_stale.end() || m_failures.contains(key);
        m_memory.remove(key);
        eraseKey(m_revalidators, key);
        eraseKey(m_stale, key);
        m_fetchTimes.remove(key);
        m_failures.clear(key);
        // The page reloads and shows the real error.
        if (isVisibleIn(key, context.section))
            announce(context.section);
        // The status views read the stale marks and failures that just went.
        if (wasShownOld)
            notifyListeners();
        return;
    }
    markStale(key, context.section);
    // The second flag needs a background refresh and no fresh load of the key in progress: with a
    // fresh count of 1 it is false even for an automatic failure. The view is the latest load's,
    // not the one this refresh started with.
    m_failures.add(key,
        PageCacheFailureLedger::Record { context.notifyFailure,
            context.notifyFailure && automatic && !m_freshReadCounts.contains(key), context.section,
            m_views.value(key, context.section) });
    notifyListeners();
}

void PrimaryPageCache::lowerFreshCount(const QString &key)
{
    const auto it = m_freshReadCounts.find(key);
    if (it == m_freshReadCounts.end())
        return;
    // A count of 2 drops to 1 and stays; 1 drops to 0 and is erased, because recordFailure() tests
    // for the key's presence and not for its number.
    if (--it.value() <= 0)
        m_freshReadCounts.erase(it);
}

void PrimaryPageCache::markStale(const QString &key, const QString &section)
{
    if (const auto it = findKey(m_stale, key); it != m_stale.end())
        it->second = section;
    else
        m_stale.emplace_back(key, section);
}

// Until showView() has recorded a view for the section, keys count as visible whatever their view.
// This does not check that the key belongs to the section; revalidate() does that itself.
bool PrimaryPageCache::isVisibleIn(const QString &key, const QString &section) const
{
    const auto visible = m_visibleViews.constFind(section);
    return visible == m_visibleViews.cend() || m_views.value(key) == *visible;
}

void PrimaryPageCache::notifyListeners()
{
    // The disposed flag is tested when the event runs, since dispose() may come between posting
    // and delivery.
    postToLoop(this, [this]() {
        if (!m_disposed)
            setState(state() + 1);
    });
}

void PrimaryPageCache::announce(const QString &section)
{
    postToLoop(this, [this, section]() {
        if (!m_disposed)
            Q_EMIT changes(section);
    });
}

QCoro::Task<std::optional<Json>> PrimaryPageCache::read(QString key)
{
    if (!isActive())
        co_return std::nullopt;
    // A memory copy is served only with a fetch time of at most 720 hours; exactly 30 days still
    // passes. Otherwise it is dropped and the store is asked.
    if (const Json *copy = m_memory.find(key)) {
        const auto fetched = m_fetchTimes.constFind(key);
        if (fetched != m_fetchTimes.cend() && m_clock.now() - *fetched <= kCopyLife)
            co_return *copy;
        m_memory.remove(key);
    }
    const QPointer<PrimaryPageCache> self(this);
    const QString scope = *m_scope;
    const qint64 generation = m_generation;
    std::optional<Json> stored;
    try {
        // GCC 12 destroys a capturing lambda written inside a co_await expression twice: jobs are built apart.
        auto job = [store = m_store, scope, key]() { return store->read(scope, key); };
        auto queued = m_queue.enqueue(std::move(job));
        stored = co_await std::move(queued);
    } catch (...) {
        co_return std::nullopt; // the queue went away with the cache
    }
    // The answer belongs to the scope noted before the wait, so after a switch it is reported as a
    // miss.
    if (!self || !isCurrent(scope, generation))
        co_return std::nullopt;
    co_return stored;
}

QCoro::Task<void> PrimaryPageCache::write(QString key, Json data, QString scope, qint64 generation)
{
    if (!isCurrent(scope, generation))
        co_return;
    const QPointer<PrimaryPageCache> self(this);
    // The job may wait in the queue while the account changes, so the store gets this test to run
    // at that time. It looks at self first, as the cache may be gone.
    auto isCurrentNow = [self, scope, generation]() { return self && self->isCurrent(scope, generation); };
    // Mutable because the data is moved out to the store, so a job can run only once.
    auto job = [store = m_store, scope, key, data = std::move(data), isCurrentNow]() mutable {
        return store->write(scope, key, std::move(data), isCurrentNow);
    };
    auto queued = m_queue.enqueue(std::move(job));
    co_await std::move(queued);
}

QCoro::Task<void> PrimaryPageCache::remember(QString key, Json data)
{
    if (!isActive())
        co_return;
    try {
        co_await write(std::move(key), std::move(data), *m_scope, m_generation);
    } catch (...) {
        // A remembered tab or category is a convenience; losing it is harmless.
    }
}

QCoro::Task<void> PrimaryPageCache::revokeReadGate(QString key)
{
    if (!isActive())
        co_return;
    const QPointer<PrimaryPageCache> self(this);
    // Noted before the write so that the fallback clears the scope being revoked, even if the
    // account changes during the wait.
    const QString scope = *m_scope;
    Json revoked = Json::object();
    revoked["allowed"] = false;
    bool written = true;
    try {
        co_await write(std::move(key), std::move(revoked), scope, m_generation);
    } catch (...) {
        written = false;
    }
    if (written || !self)
        co_return;
    // A stored {"allowed": true} must never outlive the revoked gate.
    try {
        co_await clearScope(scope);
    } catch (...) {
    }
}

QCoro::Task<void> PrimaryPageCache::clearScope(QString scope)
{
    // Tests m_enabled and not isActive(), because configure() clears the old scope after a
    // sign-out, when the cache is already inactive.
    if (!m_enabled)
        co_return;
    const QPointer<PrimaryPageCache> self(this);
    auto job = [self, store = m_store, scope]() {
        // Memory is emptied when the job runs, and only if the scope is still in use: after a
        // switch from account A to B, clearing A leaves B's copies alone.
        if (self && self->m_scope == scope)
            self->m_memory.clear();
        return store->clearScope(scope);
    };
    auto queued = m_queue.enqueue(std::move(job));
    co_await std::move(queued);
}

QCoro::Task<void> PrimaryPageCache::clearAccount(QString userId)
{
    if (!m_enabled)
        co_return;
    co_await clearScope(CacheScope::accountScope(m_namespace, userId));
}

QCoro::Task<void> PrimaryPageCache::revalidate(QString section, bool includeExpired)
{
    if (!isActive())
        co_return;
    const QPointer<PrimaryPageCache> self(this);
    if (includeExpired) {
        const Instant now = m_clock.now();
        // markStale() changes m_stale only and nothing awaits inside this loop, so the iteration
        // over m_revalidators stays valid.
        for (const auto &[key, revalidator] : m_revalidators) {
            if (!m_notifyFlags.value(key) || !isVisibleIn(key, section) || m_sections.value(key) != section)
                continue;
            const auto fetched = m_fetchTimes.constFind(key);
            if (fetched == m_fetchTimes.cend() || now - *fetched >= kFreshFor)
                markStale(key, section);
        }
    }
    // Keys are copied out first because successful refreshes erase from m_stale while this
    // coroutine waits.
    QStringList keys;
    for (const auto &[key, staleSection] : m_stale) {
        if (staleSection == section && m_notifyFlags.value(key) && isVisibleIn(key, section))
            keys.append(key);
    }
    // Seven keys run as batches of 3, 3 and 1. The tasks of a batch start as they are created and
    // are then awaited in turn.
    for (qsizetype start = 0; start < keys.size(); start += kRefreshFanOut) {
        if (!self || !self->isActive())
            co_return;
        std::vector<QCoro::Task<void>> batch;
        for (qsizetype i = start; i < std::min(start + kRefreshFanOut, keys.size()); ++i)
            batch.push_back(startRevalidation(keys.at(i)));
        // Refreshes never fail: their failures are recorded instead.
        for (auto &task : batch)
            co_await std::move(task);
    }
}

void PrimaryPageCache::showView(const QString &section, const QString &view)
{
    if (!isActive())
        return;
    const auto recorded = m_visibleViews.constFind(section);
    if (recorded != m_visibleViews.cend() && *recorded == view)
        return;
    // Recorded before revalidate(), whose choice of keys depends on the visible view.
    m_visibleViews.insert(section, view);
    fireAndForget(revalidate(section, true));
    notifyListeners();
}

QString PrimaryPageCache::visibleView(const QString &section) const
{
    // Falls back to the section's name, the same view runLoad() gives to loads that name none.
    return m_visibleViews.value(section, section);
}

bool PrimaryPageCache::hasVisibleFailure(const QString &section) const
{
    return isActive() && m_failures.hasVisibleFailure(section, visibleView(section));
}

// Testing isActive() first means an inactive cache does not use up a notice.
bool PrimaryPageCache::takeFailureNotice(const QString &section)
{
    return isActive() && m_failures.takeNotice(section, visibleView(section));
}

QSet<QString> PrimaryPageCache::staleSections() const
{
    QSet<QString> sections;
    if (!isActive())
        return sections;
    for (const auto &entry : m_stale)
        sections.insert(entry.second);
    return sections;
}

void PrimaryPageCache::dispose()
{
    // Loads still waiting now fail their isCurrent() check, and later configure() calls return at
    // once. Stored entries are not deleted.
    m_disposed = true;
    resetTables();
}
