/*
 * Loads ranked creators page by page, keeps one state per query and shows one of them to the
 * screen. start() makes the first load itself; later ones go from applySelection() or refresh()
 * through load() and runLoad() to write(), which updates the cache and then the shown state.
 * Requests run through a PagedStore whose loader calls fetch(), and loadMore() goes on with the
 * store that produced the query's rows. After a wait, runLoad() and loadMore() first check that
 * the object still exists, then ask valid() whether the answer is still wanted. Follow changes
 * reach the cached lists through replaceCreator().
 */
#include "viewmodels/hall/hall_of_fame_view_model.h"

#include "api/creator/creator_follow_mutation_result.h"
#include "api/creator/creator_repository.h"
#include "async/cancelled_error.h"
#include "stores/creator/creator_follow_coordinator.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "utils/text.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {

const char16_t kHallRefreshingNotice[] = u"正在更新，暂显示上次结果";
const char16_t kHallReloadFailedNotice[] = u"加载失败，当前展示上次内容";
const char16_t kHallFirstLoadFailedNotice[] = u"加载失败，请重试";
const char16_t kHallMoreFailedNotice[] = u"加载更多失败，请稍后重试";

} // namespace

HallOfFameViewModel::HallOfFameViewModel(
    std::optional<QString> initialCategory, SessionIdentity session, Dependencies dependencies)
    : ScreenStateHolder(AsyncValue<HallOfFameState> {})
    , m_initialCategory(std::move(initialCategory))
    , m_session(std::move(session))
    , m_dependencies(std::move(dependencies))
{
    // The holder follows no session identity of its own: it is told when its session ends.
    const QPointer<HallOfFameViewModel> self(this);
    setActionScope([self]() -> std::function<bool()> {
        return [self] { return self && !self->m_closed && !self->m_sessionEnded; };
    });
}

std::optional<QString> HallOfFameViewModel::normalizeCategory(const std::optional<QString> &category)
{
    if (!category)
        return std::nullopt;
    const QString trimmed = Text::trim(*category);
    // For example " music " becomes "music", while blank text and "recommend" both become no
    // category and so share one query key.
    if (trimmed.isEmpty() || trimmed == QLatin1String("recommend"))
        return std::nullopt;
    return trimmed;
}

HomeCreatorFilterSelection HallOfFameViewModel::categorySelection(
    const HomeCreatorFilterSelection &selection, const std::optional<QString> &category)
{
    HomeCreatorFilterSelection next;
    next.sort = selection.sort;
    next.category = normalizeCategory(category);
    next.minimumFollowers = selection.minimumFollowers;
    next.maximumFollowers = selection.maximumFollowers;
    next.fromHallOfFame = false;
    return next;
}

// Points into the held state, or is null while there is no value; copy what is needed before a
// setState(), which replaces what it points to.
const HallOfFameState *HallOfFameViewModel::shown() const
{
    const std::optional<HallOfFameState> &value = state().maybeValue();
    return value ? &*value : nullptr;
}

const HallOfFameState *HallOfFameViewModel::cached(const HallOfFameQueryKey &key) const
{
    for (const HallOfFameState &entry : m_cache) {
        if (entry.key() == key)
            return &entry;
    }
    return nullptr;
}

// Overwrites a known query in place, so its position stays that of its first insertion, the order
// in which findCreator() searches.
void HallOfFameViewModel::putCache(const HallOfFameState &state)
{
    const HallOfFameQueryKey key = state.key();
    for (HallOfFameState &entry : m_cache) {
        if (entry.key() == key) {
            entry = state;
            return;
        }
    }
    m_cache.push_back(state);
}

// Forgetting the request ids also disowns loads still under way: valid() then reads -1 for their
// key, and m_requestCounter is not reset, so a later load cannot reuse an id.
void HallOfFameViewModel::clearQueries()
{
    m_cache.clear();
    m_requestIds.clear();
    m_runningLoads.clear();
    m_pages.clear();
}

// The loader holds the view model weakly because a store can outlive it; a page asked for after
// that ends in CancelledError. A request without a cursor reaches fetch() as empty text.
std::shared_ptr<PagedStore> HallOfFameViewModel::openPages(const HomeCreatorFilterSelection &selection)
{
    const QPointer<HallOfFameViewModel> self(this);
    std::function<QCoro::Task<CursorPage<CreatorSummary>>(const PageRequest &)> load
        = [self, selection](PageRequest request) -> QCoro::Task<CursorPage<CreatorSummary>> {
        if (!self)
            throw CancelledError(QStringLiteral("hall of fame closed"));
        auto fetching = self->fetch(selection, request.cursor.value_or(QString()));
        co_return co_await std::move(fetching);
    };
    PagedStore::Options options;
    // A creator listed again on a later page (or twice in one) keeps its first row.
    options.load = pagedLoader<CreatorSummary>(
        std::move(load), [](const CreatorSummary &creator) { return QString::number(creator.id); });
    return std::make_shared<PagedStore>(std::move(options));
}

HallOfFameState HallOfFameViewModel::loadedState(const HomeCreatorFilterSelection &selection, const PagedStore &pages) const
{
    HallOfFameState loaded = HallOfFameState::emptyFor(selection);
    for (qsizetype row = 0; row < pages.count(); ++row) {
        if (const CreatorSummary *creator = pagedItem<CreatorSummary>(pages, row))
            loaded.items.append(*creator);
    }
    loaded.nextCursor = pages.nextCursor();
    loaded.hasMore = loaded.nextCursor.has_value();
    loaded.hasLoaded = true;
    loaded.queryRevision = m_filterRevision;
    return loaded;
}

QCoro::Task<CursorPage<CreatorSummary>> HallOfFameViewModel::fetch(HomeCreatorFilterSelection selection, QString cursor)
{
    const QPointer<HallOfFameViewModel> alive(this);
    const std::shared_ptr<CreatorFollowCoordinator> coordinator
        = m_dependencies.followCoordinator ? m_dependencies.followCoordinator() : nullptr;
    // Read before the request goes out, since a follow change can arrive during the wait; a
    // revision read afterwards would make the rows look newer than they are.
    const qint64 fetchRevision = coordinator ? coordinator->state().revision : 0;
    CreatorListQuery query;
    query.category = selection.category.value_or(QString());
    query.sort = homeCreatorSortText(selection.sort);
    query.minimumFollowers = selection.minimumFollowers;
    query.maximumFollowers = selection.maximumFollowers;
    query.cursor = std::move(cursor);
    const std::shared_ptr<CreatorRepository> repository = m_dependencies.repository;
    QCoro::Task<CursorPage<CreatorSummary>> fetching = repository->fetchCreators(std::move(query));
    CursorPage<CreatorSummary> page = co_await std::move(fetching);
    // Without the view model there is no overlay left to apply, so the page goes back as it came.
    if (!alive)
        co_return page;
    for (CreatorSummary &creator : page.items)
        creator = m_follows.overlaid(creator, fetchRevision);
    co_return page;
}

// An answer counts while neither the generation nor the query's request id has moved since it was
// asked for. If request 4 replaced request 3 for the same key, 3 is refused; a key without an id
// reads -1, which no request has, since ids start at 1.
bool HallOfFameViewModel::valid(const HallOfFameQueryKey &key, qint64 requestId, qint64 generation) const
{
    return !m_closed && !m_sessionEnded && generation == m_generation && m_requestIds.value(key, -1) == requestId;
}

// Caches the state first, then decides what the screen shows. load() passes activate so that a
// chosen query appears at once; answers do not, so one for a category the user has left updates
// its entry without switching the list back.
void HallOfFameViewModel::write(const HallOfFameState &next, bool activate)
{
    if (m_closed || m_sessionEnded)
        return;
    putCache(next);
    const HallOfFameState *current = shown();
    if (!activate && current && current->key() != next.key()) {
        // The shown query stays; the screen reads the other query's entry through pageFor().
        setState(AsyncValue<HallOfFameState>::data(*current));
        return;
    }
    setState(AsyncValue<HallOfFameState>::data(next));
}

void HallOfFameViewModel::refuseEndedSession()
{
    m_sessionEnded = true;
    setState(AsyncValue<HallOfFameState>::error(
        std::make_exception_ptr(std::logic_error("Hall of fame session changed"))));
}

// Makes its request without load(), so no request id, running entry or refreshing state exists for
// it, and a failure becomes the error state instead of a notice over a list.
QCoro::Task<void> HallOfFameViewModel::start()
{
    const QPointer<HallOfFameViewModel> alive(this);
    m_closed = false;
    m_sessionEnded = false;
    const qint64 generation = ++m_generation;
    clearQueries();
    m_follows.clear();

    HomeCreatorFilterSelection selection;
    selection.category = normalizeCategory(m_initialCategory);
    const std::shared_ptr<PagedStore> pages = openPages(selection);
    QCoro::Task<void> fetching = pages->reloadFirstPageSettled();
    co_await std::move(fetching);
    if (!alive || m_closed)
        co_return;
    if (pages->firstPageFailed()) {
        const std::exception_ptr failure = pages->firstPageError();
        setState(AsyncValue<HallOfFameState>::error(
            failure ? failure : std::make_exception_ptr(std::runtime_error("Hall of fame first page failed"))));
        co_return;
    }
    // sessionChanged() sets no state when no list was shown yet, so a session that ended during
    // the first load is reported here.
    if (m_sessionEnded) {
        setState(AsyncValue<HallOfFameState>::error(
            std::make_exception_ptr(std::logic_error("Hall of fame session changed"))));
        co_return;
    }
    const HallOfFameState first = loadedState(selection, *pages);
    if (generation == m_generation) {
        putCache(first);
        m_pages.insert(first.key(), pages);
    }
    setState(AsyncValue<HallOfFameState>::data(first));
}

QCoro::Task<void> HallOfFameViewModel::selectCategory(std::optional<QString> category)
{
    const HallOfFameState *current = shown();
    if (!current)
        co_return;
    QCoro::Task<void> applying = applySelection(categorySelection(current->selection, category));
    co_await std::move(applying);
}

QCoro::Task<void> HallOfFameViewModel::applySelection(HomeCreatorFilterSelection selection)
{
    const HallOfFameState *current = shown();
    if (!current || m_closed || m_sessionEnded)
        co_return;
    const HomeCreatorFilterSelection next = categorySelection(selection, selection.category);
    // A new sort or range makes the cached categories outdated, so they are dropped and answers
    // under way become invalid. A change of category alone keeps both: a load for the category
    // just left can still finish into the cache.
    if (next.sort != current->selection.sort || next.minimumFollowers != current->selection.minimumFollowers
        || next.maximumFollowers != current->selection.maximumFollowers) {
        ++m_generation;
        ++m_filterRevision;
        clearQueries();
    }
    const HallOfFameQueryKey key = HallOfFameQueryKey::of(next);
    std::optional<HallOfFameState> entry;
    if (const HallOfFameState *found = cached(key))
        entry = *found;
    if (entry)
        write(*entry, true);
    // A loaded entry needs no request, and one still refreshing is joined below. An entry neither
    // loaded nor refreshing comes from a first load that failed, so choosing the category again
    // retries it.
    if (!entry || (!entry->hasLoaded && !entry->isRefreshing)) {
        QCoro::Task<void> loading = load(next, entry);
        co_await std::move(loading);
        co_return;
    }
    // The task is taken before suspending, as runLoad() can erase this map entry during the wait.
    if (const auto running = m_runningLoads.constFind(key); running != m_runningLoads.constEnd()) {
        QCoro::Task<void> joining = running->task.wait();
        co_await std::move(joining);
    }
}

// Gives the query a new request id, shows it as refreshing and waits for runLoad(). A previous
// state keeps its rows on screen meanwhile. isLoadingMore is reset because the new id invalidates
// a pending loadMore(), which then returns without clearing the flag.
QCoro::Task<void> HallOfFameViewModel::load(HomeCreatorFilterSelection selection, std::optional<HallOfFameState> previous)
{
    const HallOfFameQueryKey key = HallOfFameQueryKey::of(selection);
    const qint64 requestId = ++m_requestCounter;
    m_requestIds.insert(key, requestId);
    const qint64 generation = m_generation;
    const HallOfFameState base = previous ? *previous : HallOfFameState::emptyFor(selection);
    const bool showsLast = previous && previous->hasLoaded;
    const HallOfFameState refreshing = base.copyWith({ .isRefreshing = true,
        .isLoadingMore = false,
        .message = showsLast ? std::optional<QString>(QString::fromUtf16(kHallRefreshingNotice)) : std::nullopt,
        .queryRevision = m_filterRevision });
    write(refreshing, true);
    // runLoad() removes its own entry from m_runningLoads at its end, so one inserted after that
    // would stay behind.
    SharedTask<void> job(runLoad(selection, requestId, generation, refreshing));
    // A job that ended at once (a synchronous failure) has nothing to join.
    if (!job.isFinished())
        m_runningLoads.insert(key, RunningLoad { requestId, job });
    QCoro::Task<void> waiting = job.wait();
    co_await std::move(waiting);
}

// Fetches into a store of its own, so the previous store and its cursor stay in m_pages until this
// load succeeds; after a failed refresh loadMore() goes on from the old pages.
QCoro::Task<void> HallOfFameViewModel::runLoad(
    HomeCreatorFilterSelection selection, qint64 requestId, qint64 generation, HallOfFameState refreshing)
{
    const QPointer<HallOfFameViewModel> alive(this);
    const HallOfFameQueryKey key = HallOfFameQueryKey::of(selection);
    const std::shared_ptr<PagedStore> pages = openPages(selection);
    // A failure is not passed on: it becomes the list's message.
    QCoro::Task<void> fetching = pages->reloadFirstPageSettled();
    co_await std::move(fetching);
    if (!alive)
        co_return;
    if (valid(key, requestId, generation)) {
        if (!pages->firstPageFailed()) {
            write(loadedState(selection, *pages));
            m_pages.insert(key, pages);
        } else {
            // The entry is read again because replaceCreator() may have changed follow data in it
            // during the wait, which refreshing does not have.
            const HallOfFameState *entry = cached(key);
            const HallOfFameState last = entry ? *entry : refreshing;
            write(last.copyWith({ .isRefreshing = false,
                .message = QString::fromUtf16(last.hasLoaded ? kHallReloadFailedNotice : kHallFirstLoadFailedNotice) }));
        }
    }
    // Runs for refused answers too. The id is compared because a newer load of the same query may
    // have replaced the entry: when load 3 ends after load 4 began, 4 stays registered.
    if (const auto running = m_runningLoads.constFind(key);
        running != m_runningLoads.constEnd() && running->requestId == requestId)
        m_runningLoads.erase(running);
}

QCoro::Task<void> HallOfFameViewModel::refresh()
{
    const HallOfFameState *current = shown();
    if (!current || current->isRefreshing || m_closed || m_sessionEnded)
        co_return;
    QCoro::Task<void> loading = load(current->selection, *current);
    co_await std::move(loading);
}

// Appends the next page to the shown query. A missing and an empty cursor both mean there is
// nothing to ask for, and a refresh or another further page in progress also ends the call.
QCoro::Task<void> HallOfFameViewModel::loadMore()
{
    const QPointer<HallOfFameViewModel> alive(this);
    const HallOfFameState *current = shown();
    if (!current || current->isRefreshing || current->isLoadingMore || !current->hasMore || !current->nextCursor
        || current->nextCursor->isEmpty() || m_closed || m_sessionEnded)
        co_return;
    const HomeCreatorFilterSelection selection = current->selection;
    const HallOfFameQueryKey key = HallOfFameQueryKey::of(selection);
    // Held for the wait: a newer load or filter replaces the entry, not the pages this call opens.
    const std::shared_ptr<PagedStore> pages = m_pages.value(key);
    if (!pages)
        co_return;
    qint64 requestId = m_requestIds.value(key, 0);
    // start() registers no request id, so the first further page after it creates one; otherwise
    // valid() would compare -1 with the 0 read above and drop the answer.
    if (!m_requestIds.contains(key)) {
        requestId = ++m_requestCounter;
        m_requestIds.insert(key, requestId);
    }
    const qint64 generation = m_generation;
    write(current->copyWith({ .isLoadingMore = true, .message = std::optional<QString>() }));

    // Marks where the new rows begin: with 20 rows before and 35 after the wait, rows 20 to 34 are
    // examined below.
    const qsizetype listedBefore = pages->count();
    // After a failure the same page is asked for again.
    QCoro::Task<void> fetching = pages->lastPageFailed() ? pages->retryMoreSettled() : pages->moreSettled();
    co_await std::move(fetching);
    if (!alive || !valid(key, requestId, generation))
        co_return;
    const HallOfFameState *entry = cached(key);
    if (!entry)
        co_return;
    const HallOfFameState last = *entry;
    if (pages->lastPageFailed()) {
        write(last.copyWith({ .isLoadingMore = false, .message = QString::fromUtf16(kHallMoreFailedNotice) }));
        co_return;
    }
    // The rows listed already stay as this state has them (with the follow changes made to them since).
    QList<CreatorSummary> items = last.items;
    QSet<qint64> listed;
    for (const CreatorSummary &creator : items)
        listed.insert(creator.id);
    for (qsizetype row = listedBefore; row < pages->count(); ++row) {
        const CreatorSummary *creator = pagedItem<CreatorSummary>(*pages, row);
        if (!creator || listed.contains(creator->id))
            continue;
        listed.insert(creator->id);
        items.append(*creator);
    }
    const std::optional<QString> next = pages->nextCursor();
    write(last.copyWith({ .items = items, .nextCursor = next, .hasMore = next.has_value(), .isLoadingMore = false }));
}

// Looks the category up under the shown sort and follower range. The shown state answers for its
// own key, so that case does not depend on the cache.
std::optional<HallOfFameState> HallOfFameViewModel::pageFor(const std::optional<QString> &category) const
{
    const HallOfFameState *current = shown();
    if (m_sessionEnded || !current)
        return std::nullopt;
    const HallOfFameQueryKey key = HallOfFameQueryKey::of(categorySelection(current->selection, category));
    if (key == current->key())
        return *current;
    if (const HallOfFameState *entry = cached(key))
        return *entry;
    return std::nullopt;
}

// The shown list wins over the cached ones. Returns a copy, which stays usable while
// replaceCreator() rewrites the lists.
std::optional<CreatorSummary> HallOfFameViewModel::findCreator(qint64 creatorId) const
{
    if (const HallOfFameState *current = shown()) {
        for (const CreatorSummary &creator : current->items) {
            if (creator.id == creatorId)
                return creator;
        }
    }
    for (const HallOfFameState &entry : m_cache) {
        for (const CreatorSummary &creator : entry.items) {
            if (creator.id == creatorId)
                return creator;
        }
    }
    return std::nullopt;
}

// Updates the creator in every cached query, so another category shows the same follow state when
// opened. Just the two follow fields are taken over; the rest of each row stays as its own query
// delivered it.
void HallOfFameViewModel::replaceCreator(const CreatorSummary &replacement)
{
    const HallOfFameState *current = shown();
    if (!current || m_closed)
        return;
    auto mapped = [&replacement](const HallOfFameState &entry) {
        QList<CreatorSummary> items = entry.items;
        for (CreatorSummary &item : items) {
            if (item.id == replacement.id)
                item = item.copyWith(
                    { .followerCount = replacement.followerCount, .isFollowing = replacement.isFollowing });
        }
        return entry.copyWith({ .items = items });
    };
    for (HallOfFameState &entry : m_cache)
        entry = mapped(entry);
    const HallOfFameState *entry = cached(current->key());
    // Without a cache entry (the cache was just emptied) the shown list still shows the change.
    setState(AsyncValue<HallOfFameState>::data(entry ? *entry : mapped(*current)));
}

QCoro::Task<bool> HallOfFameViewModel::toggleFollowing(qint64 creatorId)
{
    const HallOfFameState *current = shown();
    if (!current || m_closed || m_sessionEnded)
        co_return false;
    std::optional<CreatorSummary> before;
    for (const CreatorSummary &creator : current->items) {
        if (creator.id == creatorId) {
            before = creator;
            break;
        }
    }
    if (!before || before->isSelf)
        co_return false;
    const QString key = QStringLiteral("follow:%1").arg(creatorId);
    if (keyedActionRunning(key))
        co_return true;

    // Carries success out of the action, whose task returns nothing; it stays false after a
    // failure or when the action is abandoned midway.
    auto written = std::make_shared<bool>(false);
    auto running = runKeyedAction(key, [this, creatorId, before = *before, written](ScreenAction &action) -> QCoro::Task<void> {
        const bool target = !before.isFollowing;
        const qint64 count = changedFollowerCount(before, target);
        // The overlay that fetch() applies is told of the write first, because a page may arrive
        // while it runs.
        m_follows.startWrite(creatorId, count, target);
        const CreatorSummary optimistic = before.copyWith({ .followerCount = count, .isFollowing = target });
        replaceCreator(optimistic);

        // A failed write is rolled back below; an ended session or build leaves everything to what ended it.
        const std::shared_ptr<CreatorRepository> repository = m_dependencies.repository;
        const std::optional<CreatorFollowMutationResult> result
            = co_await action.attempt(repository->setFollowing(before, target));
        m_follows.endWrite(creatorId);
        if (!result) {
            replaceCreator(before);
            co_return;
        }
        // Read again since a refresh or follow event may have changed the row during the wait; the
        // optimistic row serves if the creator is in no list any more.
        const CreatorSummary now = findCreator(creatorId).value_or(optimistic);
        // If the server changed nothing, the count returns to the original: 100 becomes 101
        // optimistically and ends at 100 again.
        const qint64 finalCount = result->changed ? now.followerCount : before.followerCount;
        replaceCreator(now.copyWith({ .followerCount = finalCount, .isFollowing = result->isFollowing }));
        if (const std::shared_ptr<CreatorFollowCoordinator> coordinator
            = m_dependencies.followCoordinator ? m_dependencies.followCoordinator() : nullptr)
            coordinator->publish(creatorId, m_session, finalCount, result->isFollowing);
        *written = true;
    });
    (void)co_await std::move(running);
    co_return *written;
}

void HallOfFameViewModel::followEventArrived(const CreatorFollowEvent &event)
{
    if (event.session != m_session)
        return;
    // Remembered before the lookup, so a creator in no list yet can still get the change when
    // fetch() brings it.
    m_follows.remember(event);
    const std::optional<CreatorSummary> creator = findCreator(event.creatorId);
    if (!creator)
        return;
    // Without a count in the event, the known one moves by one if the follow state differs: 100
    // and not followed becomes 101, while a row already followed stays at 100.
    const qint64 count = event.followerCount.value_or(changedFollowerCount(*creator, event.isFollowing));
    replaceCreator(creator->copyWith({ .followerCount = count, .isFollowing = event.isFollowing }));
}

void HallOfFameViewModel::sessionChanged(const SessionIdentity &identity)
{
    if (identity == m_session)
        return;
    m_sessionEnded = true;
    ++m_generation;
    clearQueries();
    m_follows.clear();
    if (const HallOfFameState *current = shown()) {
        ++m_filterRevision;
        // Keeps the selection but no rows; it is set directly below, because write() refuses once
        // m_sessionEnded is set.
        HallOfFameState empty = HallOfFameState::emptyFor(current->selection);
        empty.queryRevision = m_filterRevision;
        setState(AsyncValue<HallOfFameState>::data(empty));
    }
}

void HallOfFameViewModel::dispose()
{
    // Leaves the shown state and the cache as they are; the flag and the moved generation each
    // make valid() refuse answers still under way.
    m_closed = true;
    ++m_generation;
}
