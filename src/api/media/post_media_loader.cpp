/*
 * Gathers image reads into batches and shares each pending result among the holders of a post.
 * acquire() answers from the cache, joins a pending request or queues a new one; the timer then
 * runs flush(), which moves entries from the queue to the wire, and finishBatch() settles them and
 * schedules what is left. Holder counts decide whether a queued read is dropped and whether an
 * answer is cached.
 */
#include "api/media/post_media_loader.h"

#include "api/client/api_exception.h"
#include "api/media/post_media_repository.h"
#include "async/event_loop.h"
#include "async/fire_and_forget.h"
#include "utils/clock.h"
#include "utils/clock_timer.h"
#include "utils/json_format_error.h"

#include <QObject>

#include <algorithm>

namespace {

// The media endpoint is missing on this server: show the feed record's own addresses instead.
bool postMediaEndpointMissing(std::exception_ptr error)
{
    // Rethrowing is how the type behind an exception_ptr is examined. Any other error, such as a
    // missing result, leaves batching on.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &exception) {
        return exception.statusCode() == 404 || exception.statusCode() == 405;
    } catch (...) {
        return false;
    }
}

} // namespace

PostMediaLoader::PostMediaLoader(std::shared_ptr<PostMediaRepository> repository, Clock &clock)
    : m_repository(std::move(repository))
    , m_clock(clock)
    , m_batchTimer(clock.createTimer())
{
    // The timer is also the context object, so the connection ends with it and the lambda cannot
    // run after the loader is gone.
    QObject::connect(m_batchTimer.get(), &ClockTimer::timeout, m_batchTimer.get(), [this] { flush(); });
}

PostMediaLoader::~PostMediaLoader()
{
    dispose();
}

// Carries status 404, which postMediaEndpointMissing() recognises, so failing a batch with it
// keeps compatibility mode on.
ApiException PostMediaLoader::compatibilityError()
{
    return ApiException(ApiExceptionType::business, kCompatibilityText, std::nullopt, std::nullopt, 404);
}

ApiException PostMediaLoader::cancelledError()
{
    return ApiException(ApiExceptionType::cancelled, kCancelledText);
}

PostMediaRequest PostMediaLoader::acquire(qint64 postId)
{
    m_holders[postId] += 1;
    // takeCached() removes the entry. A fresh one is appended again as the most recently used,
    // with its old time: stored at 0 s and used at 50 s, it still expires at 60 s. An expired one
    // stays removed and the post is read anew.
    if (const std::optional<CacheEntry> cached = takeCached(postId)) {
        if (m_clock.now() - cached->storedAt < kCacheLifetime) {
            m_cache.append(*cached);
            // Never synchronously: a holder renders its loading frame first, as for any other answer.
            PostMediaRequest served;
            // The lambda owns copies of the request and the set, so it needs nothing from the
            // loader when it runs.
            postToLoop(nullptr, [served, set = cached->set] { served.complete(set); });
            return served;
        }
    }
    for (const QList<Entry> *pending : { &m_queued, &m_inFlight }) {
        const auto found = std::find_if(
            pending->begin(), pending->end(), [postId](const Entry &entry) { return entry.postId == postId; });
        if (found != pending->end())
            return found->request;
    }
    PostMediaRequest request;
    // Checked after the cache and the pending requests, so results already at hand or on their way
    // are still served in compatibility mode.
    if (m_compatibilityMode) {
        request.fail(std::make_exception_ptr(compatibilityError()));
        return request;
    }
    m_queued.append({ postId, request });
    schedule();
    return request;
}

void PostMediaLoader::release(qint64 postId)
{
    // A post without a count is treated as having one holder, so the count never goes below one
    // before it is removed.
    const int count = m_holders.value(postId, 1);
    if (count > 1) {
        m_holders[postId] = count - 1;
        return;
    }
    m_holders.remove(postId);
    // A request already on the wire goes on; its answer is delivered but not cached.
    for (qsizetype i = 0; i < m_queued.size(); ++i) {
        if (m_queued.at(i).postId == postId) {
            const PostMediaRequest request = m_queued.takeAt(i).request;
            request.fail(std::make_exception_ptr(cancelledError()));
            return;
        }
    }
}

// Holder counts stay as they are, since the holders are expected to acquire and release in pairs.
// A batch on the wire keeps its slot until it finishes.
void PostMediaLoader::invalidate(qint64 postId)
{
    (void)takeCached(postId);
    m_compatibilityMode = false;
    QList<PostMediaRequest> dropped;
    for (QList<Entry> *pending : { &m_queued, &m_inFlight }) {
        // Walks backwards so that taking an entry does not shift those still to be visited.
        for (qsizetype i = pending->size() - 1; i >= 0; --i) {
            if (pending->at(i).postId == postId)
                dropped.append(pending->takeAt(i).request);
        }
    }
    // Requests fail only after leaving both lists, so a new acquire() cannot join one of them.
    for (const PostMediaRequest &request : dropped)
        request.fail(std::make_exception_ptr(cancelledError()));
}

void PostMediaLoader::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_batchTimer->stop();
    const auto cancelled = std::make_exception_ptr(cancelledError());
    for (const QList<Entry> *pending : { &m_queued, &m_inFlight }) {
        for (const Entry &entry : *pending)
            entry.request.fail(cancelled);
    }
    m_queued.clear();
    m_cache.clear();
    m_holders.clear();
}

void PostMediaLoader::schedule()
{
    // A running timer is not restarted, so a steady stream of requests cannot postpone the batch.
    // With both slots taken nothing is started; finishBatch() calls this again once a slot is
    // free.
    if (m_disposed || m_batchTimer->isActive() || m_activeBatches >= kMaxActiveBatches || m_queued.isEmpty())
        return;
    m_batchTimer->start(kBatchDelay, true);
}

void PostMediaLoader::flush()
{
    if (m_disposed || m_activeBatches >= kMaxActiveBatches || m_queued.isEmpty())
        return;
    // With 45 posts queued, 20 leave now and 20 after the next delay; the last 5 wait until one of
    // these batches finishes.
    const qsizetype size = std::min<qsizetype>(kMaxBatchSize, m_queued.size());
    QList<Entry> batch = m_queued.mid(0, size);
    m_queued.remove(0, size);
    m_inFlight.append(batch);
    m_activeBatches += 1;
    schedule();
    fireAndForget(runBatch(std::move(batch)));
}

QCoro::Task<void> PostMediaLoader::runBatch(QList<Entry> batch)
{
    // Posts queued before the mode was switched on end here without a request.
    if (m_compatibilityMode) {
        finishBatch(batch, nullptr, std::make_exception_ptr(compatibilityError()));
        co_return;
    }
    // Taken before the suspension: the loader may be destroyed while the answer is awaited, and no
    // member may be touched then.
    const AliveFlag alive = m_alive.flag();
    const std::shared_ptr<PostMediaRepository> repository = m_repository;
    QList<qint64> ids;
    ids.reserve(batch.size());
    for (const Entry &entry : batch)
        ids.append(entry.postId);
    std::exception_ptr error;
    QList<PostMediaSet> answer;
    try {
        auto fetching = repository->fetch(std::move(ids));
        answer = co_await std::move(fetching);
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive)
        co_return;
    finishBatch(batch, error ? nullptr : &answer, error);
}

void PostMediaLoader::finishBatch(
    const QList<Entry> &batch, const QList<PostMediaSet> *answer, std::exception_ptr error)
{
    QHash<qint64, PostMediaSet> byPost;
    if (answer) {
        // A repeated post id: the later item wins; items nobody asked for are ignored.
        for (const PostMediaSet &set : *answer)
            byPost.insert(set.postId, set);
        // One missing post fails the whole batch: asked for 1, 2 and 3 and given 1 and 3, all
        // three requests fail.
        for (const Entry &entry : batch) {
            if (!byPost.contains(entry.postId)) {
                error = std::make_exception_ptr(JsonFormatError(kMissingResultText));
                break;
            }
        }
    }
    if (!error) {
        for (const Entry &entry : batch) {
            if (m_disposed)
                break;
            // Already settled, for example by invalidate(); skipping it also keeps the outdated
            // set out of the cache.
            if (entry.request.isFinished())
                continue;
            const PostMediaSet &set = byPost[entry.postId];
            // Nobody holds the post any more: delivered, but not worth a cache place.
            if (m_holders.contains(entry.postId))
                store(entry.postId, set);
            entry.request.complete(set);
        }
    } else {
        if (postMediaEndpointMissing(error))
            m_compatibilityMode = true;
        for (const Entry &entry : batch)
            entry.request.fail(error);
    }
    // Only this batch's own entries: a post invalidated meanwhile may have a newer request on the wire.
    for (const Entry &entry : batch) {
        m_inFlight.removeIf(
            [&entry](const Entry &other) { return other.postId == entry.postId && other.request == entry.request; });
    }
    // Frees the slot before scheduling, as schedule() does nothing while both are taken.
    m_activeBatches -= 1;
    schedule();
}

void PostMediaLoader::store(qint64 postId, const PostMediaSet &set)
{
    (void)takeCached(postId);
    // The old entry was removed above, so a post has at most one; the front is the least recently
    // used and goes first when a 129th arrives.
    m_cache.append({ postId, m_clock.now(), set });
    while (m_cache.size() > kCacheCapacity)
        m_cache.removeFirst();
}

std::optional<PostMediaLoader::CacheEntry> PostMediaLoader::takeCached(qint64 postId)
{
    for (qsizetype i = 0; i < m_cache.size(); ++i) {
        if (m_cache.at(i).postId == postId)
            return m_cache.takeAt(i);
    }
    return std::nullopt;
}
