#pragma once

#include "api/media/post_media_request.h"
#include "async/alive_token.h"
#include "utils/instant.h"

#include <QHash>
#include <QList>

#include <chrono>
#include <memory>

class ApiException;
class Clock;
class ClockTimer;
class PostMediaRepository;

// Collects the media reads of every post grid on screen for one session identity: requests made within one
// 16 ms window travel together (at most 20 posts a request, at most 2 requests on the wire), each post has one
// request shared by its holders, and results stay usable for 60 s for the 128 posts used last. A 404 or 405
// of the media endpoint switches to compatibility mode: no more requests until a post is invalidated.
class PostMediaLoader final {
public:
    static constexpr int kMaxBatchSize = 20;
    static constexpr int kMaxActiveBatches = 2;
    static constexpr std::chrono::milliseconds kBatchDelay { 16 };
    static constexpr std::chrono::microseconds kCacheLifetime { 60'000'000 };
    static constexpr int kCacheCapacity = 128;

    static inline const QString kCompatibilityText = QStringLiteral("兼容显示");
    static inline const QString kCancelledText = QStringLiteral("图片请求已取消");
    // Raised by the loader itself (a JsonFormatError, not an ApiException) when an answer lacks a post.
    static inline const char *const kMissingResultText = "缺少图片结果";

    PostMediaLoader(std::shared_ptr<PostMediaRepository> repository, Clock &clock);
    ~PostMediaLoader();
    PostMediaLoader(const PostMediaLoader &) = delete;
    PostMediaLoader &operator=(const PostMediaLoader &) = delete;

    // The caller now holds the post; call release() once for every acquire.
    [[nodiscard]] PostMediaRequest acquire(qint64 postId);
    void release(qint64 postId);
    // Forgets the cached result and the pending requests of the post, and leaves compatibility mode.
    void invalidate(qint64 postId);
    // Ends the loader: pending requests fail as cancelled; a batch on the wire delivers nothing.
    void dispose();

    [[nodiscard]] bool compatibilityMode() const { return m_compatibilityMode; }
    [[nodiscard]] bool isDisposed() const { return m_disposed; }
    [[nodiscard]] int holderCount(qint64 postId) const { return m_holders.value(postId); }
    [[nodiscard]] const std::shared_ptr<PostMediaRepository> &repository() const { return m_repository; }

    [[nodiscard]] static ApiException compatibilityError();
    [[nodiscard]] static ApiException cancelledError();

private:
    struct Entry {
        qint64 postId;
        PostMediaRequest request;
    };
    struct CacheEntry {
        qint64 postId;
        Instant storedAt;
        PostMediaSet set;
    };

    void schedule();
    void flush();
    QCoro::Task<void> runBatch(QList<Entry> batch);
    void finishBatch(const QList<Entry> &batch, const QList<PostMediaSet> *answer, std::exception_ptr error);
    void store(qint64 postId, const PostMediaSet &set);
    std::optional<CacheEntry> takeCached(qint64 postId);

    std::shared_ptr<PostMediaRepository> m_repository;
    Clock &m_clock;
    QList<Entry> m_queued; // in the order the posts were asked for
    QList<Entry> m_inFlight;
    QHash<qint64, int> m_holders;
    QList<CacheEntry> m_cache; // oldest first
    std::unique_ptr<ClockTimer> m_batchTimer;
    int m_activeBatches = 0;
    bool m_disposed = false;
    bool m_compatibilityMode = false;
    AliveToken m_alive;
};
