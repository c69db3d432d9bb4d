/*
 * Drives the post media loader with a hand-moved clock and a repository whose answers the tests
 * complete themselves, so batching, sharing, caching and cancelling can be stepped through. An
 * acquired post waits for a 16 ms frame, travels in a batch of up to 20, and finishes once the
 * batch is answered. Frames are moved on by clock.advance(), while answers need the event loop to
 * turn, hence runUntil() or drainEvents() after completing a call. The number of recorded calls is
 * the main evidence of what was sent. The last test covers the loader's lifetime in the provider
 * container.
 */
#include "api/client/api_exception.h"
#include "api/client/network_client_providers.h"
#include "api/media/fake_post_media_repository.h"
#include "api/media/post_media_loader.h"
#include "api/media/post_media_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "utils/json_format_error.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace testsupport;

namespace {

QList<qint64> postIdRange(qint64 first, qint64 count)
{
    QList<qint64> ids;
    for (qint64 i = 0; i < count; ++i)
        ids.append(first + i);
    return ids;
}

// The ApiException a settled request failed with, or none.
std::optional<ApiException> apiFailure(const PostMediaRequest &request)
{
    // Nothing is returned both when the request has no error and when the error is of another
    // type, so callers must check for success separately.
    if (!request.error())
        return std::nullopt;
    try {
        std::rethrow_exception(request.error());
    } catch (const ApiException &error) {
        return error;
    } catch (...) {
        return std::nullopt;
    }
}

class PostMediaLoaderTest : public ::testing::Test {
protected:
    std::shared_ptr<FakePostMediaRepository> repository = std::make_shared<FakePostMediaRepository>();
    FakeClock clock;
    PostMediaLoader loader { repository, clock };
};

TEST_F(PostMediaLoaderTest, RequestsOfOneFrameTravelTogetherTwentyAtATimeAndTwoOnTheWire)
{
    QList<PostMediaRequest> requests;
    for (const qint64 id : postIdRange(1, 45))
        requests.append(loader.acquire(id));
    // The batch leaves at 16 ms, not before: 15 ms sends nothing and the next millisecond sends
    // posts 1 to 20.
    clock.advance(15ms);
    EXPECT_TRUE(repository->calls.isEmpty());
    clock.advance(1ms);
    ASSERT_EQ(repository->calls.size(), 1);
    EXPECT_EQ(repository->calls[0].postIds, postIdRange(1, 20));
    clock.advance(16ms);
    ASSERT_EQ(repository->calls.size(), 2);
    EXPECT_EQ(repository->calls[1].postIds, postIdRange(21, 20));
    // Two on the wire: the last five wait for one of them to end.
    clock.advance(100ms);
    EXPECT_EQ(repository->calls.size(), 2);

    repository->answerAll(0);
    runUntil([&] { return requests[0].isFinished(); });
    EXPECT_EQ(requests[0].value(), FakePostMediaRepository::setFor(1));
    EXPECT_EQ(requests[19].value(), FakePostMediaRepository::setFor(20));
    // Index 20 is post 21, which belongs to the second batch and is still waiting.
    EXPECT_FALSE(requests[20].isFinished());
    clock.advance(16ms);
    ASSERT_EQ(repository->calls.size(), 3);
    EXPECT_EQ(repository->calls[2].postIds, postIdRange(41, 5));
}

TEST_F(PostMediaLoaderTest, HoldersOfOnePostShareOneRequestAndTheLastReleaseBeforeSendingCancelsIt)
{
    const PostMediaRequest first = loader.acquire(7);
    const PostMediaRequest second = loader.acquire(7);
    const PostMediaRequest other = loader.acquire(8);
    EXPECT_TRUE(first == second);
    EXPECT_EQ(loader.holderCount(7), 2);
    // Release goes by post id: this leaves one holder of post 7, so the shared request stays
    // alive, while post 8 below loses its only holder and is cancelled at once.
    loader.release(7);
    EXPECT_FALSE(first.isFinished());
    loader.release(8);
    const auto cancelled = apiFailure(other);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->type(), ApiExceptionType::cancelled);
    EXPECT_EQ(cancelled->message(), QStringLiteral("图片请求已取消"));

    clock.advance(16ms);
    ASSERT_EQ(repository->calls.size(), 1);
    EXPECT_EQ(repository->calls[0].postIds, QList<qint64> { 7 });

    // Released while on the wire: the answer still arrives, but nobody holds it, so it is not kept.
    loader.release(7);
    repository->answerAll(0);
    runUntil([&] { return first.isFinished(); });
    EXPECT_TRUE(first.value().has_value());
    (void)loader.acquire(7);
    clock.advance(16ms);
    // A second call proves that the answer without a holder was not cached.
    EXPECT_EQ(repository->calls.size(), 2);
}

TEST_F(PostMediaLoaderTest, AnAnswerLackingAPostFailsTheWholeBatch)
{
    const PostMediaRequest a = loader.acquire(1);
    const PostMediaRequest b = loader.acquire(2);
    clock.advance(16ms);
    ASSERT_EQ(repository->calls.size(), 1);
    // An item nobody asked for is ignored; the missing one fails both.
    repository->calls[0].answer.complete({ FakePostMediaRepository::setFor(1), FakePostMediaRepository::setFor(9) });
    runUntil([&] { return a.isFinished() && b.isFinished(); });
    for (const PostMediaRequest &request : { a, b }) {
        EXPECT_FALSE(apiFailure(request));
        EXPECT_THROW(std::rethrow_exception(request.error()), JsonFormatError);
    }
    EXPECT_FALSE(loader.compatibilityMode());
}

TEST_F(PostMediaLoaderTest, AMissingEndpointSwitchesToCompatibilityModeUntilAPostIsInvalidated)
{
    struct Case {
        int status;
        bool compatibility;
    };
    for (const Case c : { Case { 404, true }, Case { 405, true }, Case { 500, false } }) {
        SCOPED_TRACE(c.status);
        auto repo = std::make_shared<FakePostMediaRepository>();
        PostMediaLoader media(repo, clock);
        const PostMediaRequest first = media.acquire(1);
        clock.advance(16ms);
        ASSERT_EQ(repo->calls.size(), 1);
        const ApiException server(c.status == 500 ? ApiExceptionType::server : ApiExceptionType::unknown,
            QStringLiteral("服务器错误"), std::nullopt, std::nullopt, c.status);
        repo->calls[0].answer.fail(server);
        runUntil([&] { return first.isFinished(); });
        EXPECT_EQ(apiFailure(first)->statusCode(), c.status);
        EXPECT_EQ(media.compatibilityMode(), c.compatibility);

        const PostMediaRequest later = media.acquire(2);
        if (c.compatibility) {
            // In this mode acquire() fails the request straight away, with a fixed 404 even when
            // the server had answered 405.
            const auto failure = apiFailure(later);
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->type(), ApiExceptionType::business);
            EXPECT_EQ(failure->message(), QStringLiteral("兼容显示"));
            EXPECT_EQ(failure->statusCode(), 404);
            clock.advance(100ms);
            EXPECT_EQ(repo->calls.size(), 1);
            // Invalidating one post ends the mode for the whole loader; the post must then be
            // acquired again to be sent.
            media.invalidate(2);
            EXPECT_FALSE(media.compatibilityMode());
            (void)media.acquire(2);
        }
        clock.advance(16ms);
        // Both branches end with one more call: after a 500 it carries the request from above,
        // otherwise the one made after invalidate().
        ASSERT_EQ(repo->calls.size(), 2);
        EXPECT_EQ(repo->calls[1].postIds, QList<qint64> { 2 });
    }
}

TEST_F(PostMediaLoaderTest, ABatchQueuedWhenCompatibilityModeStartsFailsWithoutARequest)
{
    QList<PostMediaRequest> requests;
    for (const qint64 id : postIdRange(1, 25))
        requests.append(loader.acquire(id));
    // Two frames put posts 1 to 20 and 21 to 25 on the wire, so post 99 below has to queue.
    clock.advance(32ms);
    ASSERT_EQ(repository->calls.size(), 2);
    (void)loader.acquire(99);
    repository->calls[0].answer.fail(ApiException(ApiExceptionType::unknown, QStringLiteral("x"), {}, {}, 404));
    runUntil([&] { return requests[0].isFinished(); });
    clock.advance(16ms);
    // The failure freed a place, yet post 99 was not sent because the mode was on by then.
    EXPECT_EQ(repository->calls.size(), 2);
    // A batch already on the wire still delivers its answer after the mode starts.
    repository->answerAll(1);
    runUntil([&] { return requests[24].isFinished(); });
    EXPECT_EQ(requests[24].value(), FakePostMediaRepository::setFor(25));
}

TEST_F(PostMediaLoaderTest, CachedResultsServeForUnderSixtySecondsAndTheLeastRecentlyUsedGoesFirst)
{
    const PostMediaRequest first = loader.acquire(1);
    clock.advance(16ms);
    repository->answerAll(0);
    runUntil([&] { return first.isFinished(); });

    clock.advance(59s);
    const PostMediaRequest cached = loader.acquire(1);
    // Served from the cache, on a later turn of the loop, never synchronously.
    EXPECT_FALSE(cached.isFinished());
    runUntil([&] { return cached.isFinished(); });
    EXPECT_EQ(cached.value(), FakePostMediaRepository::setFor(1));
    clock.advance(16ms);
    EXPECT_EQ(repository->calls.size(), 1);

    // 59 s, 16 ms and 984 ms make exactly 60 s since the answer, and the entry is now too old. The
    // read at 59 s did not extend its life.
    clock.advance(1s - 16ms);
    (void)loader.acquire(1);
    clock.advance(16ms);
    EXPECT_EQ(repository->calls.size(), 2);
}

TEST_F(PostMediaLoaderTest, TheCacheKeepsTheHundredTwentyEightPostsUsedLast)
{
    auto load = [&](const QList<qint64> &ids) {
        for (const qint64 id : ids)
            (void)loader.acquire(id);
        // Sends and answers one batch per turn until a frame passes without a new call. Ids served
        // from the cache send nothing, so the loop then ends on its first turn.
        while (true) {
            const qsizetype before = repository->calls.size();
            clock.advance(16ms);
            if (repository->calls.size() == before)
                break;
            repository->answerAll(repository->calls.size() - 1);
            drainEvents();
        }
    };
    // 128 posts make seven batches, six of 20 and one of 8, and fill the cache exactly.
    load(postIdRange(1, 128));
    const qsizetype afterFill = repository->calls.size();
    // Post 1 is served again, so post 2 is now the oldest.
    (void)loader.acquire(1);
    drainEvents();
    load({ 129 });
    const qsizetype afterEviction = repository->calls.size();
    EXPECT_EQ(afterEviction, afterFill + 1);
    load({ 1 });
    EXPECT_EQ(repository->calls.size(), afterEviction);
    load({ 2 });
    EXPECT_EQ(repository->calls.size(), afterEviction + 1);
}

TEST_F(PostMediaLoaderTest, InvalidateAndDisposeCancelWhatIsPendingAndALateAnswerDeliversNothing)
{
    const PostMediaRequest old = loader.acquire(5);
    clock.advance(16ms);
    loader.invalidate(5);
    EXPECT_EQ(apiFailure(old)->message(), QStringLiteral("图片请求已取消"));
    // A new request while the old batch is still on the wire.
    const PostMediaRequest fresh = loader.acquire(5);
    EXPECT_FALSE(fresh == old);
    // This answers the old batch, which also asked for post 5; it must not finish the new request.
    repository->answerAll(0);
    drainEvents();
    EXPECT_FALSE(fresh.isFinished());
    clock.advance(16ms);
    ASSERT_EQ(repository->calls.size(), 2);

    const PostMediaRequest queued = loader.acquire(6);
    // One request is on the wire and one is still queued; dispose() must fail both without waiting
    // for an answer.
    loader.dispose();
    EXPECT_EQ(apiFailure(fresh)->type(), ApiExceptionType::cancelled);
    EXPECT_EQ(apiFailure(queued)->type(), ApiExceptionType::cancelled);
    repository->answerAll(1);
    drainEvents();
    clock.advance(100ms);
    EXPECT_EQ(repository->calls.size(), 2);
}

// Global because the provider's function captures nothing. Assigning to it notifies nobody, so the
// test must also invalidate the provider.
SessionIdentity g_postMediaIdentity;
const Provider<SessionIdentity> postMediaIdentitySource(
    "postMediaIdentitySource", [](Ref &) { return g_postMediaIdentity; });

TEST(PostMediaLoaderProviderTest, ANewSessionIdentityDisposesTheLoaderAndStartsAnEmptyOne)
{
    auto repository = std::make_shared<FakePostMediaRepository>();
    // Declared before the container, which is given a pointer to it, so it is destroyed after the
    // container.
    FakeClock clock;
    g_postMediaIdentity = SessionIdentity { 1, QStringLiteral("u1") };
    ProviderContainer container(
        { sessionIdentityProvider.overrideWith([](Ref &ref) { return ref.watch(postMediaIdentitySource); }),
            postMediaRepositoryProvider.overrideWithValue(std::static_pointer_cast<PostMediaRepository>(repository)),
            postMediaClockProvider.overrideWithValue(static_cast<Clock *>(&clock)) });
    const auto first = container.read(postMediaLoaderProvider);
    const PostMediaRequest pending = first->acquire(1);
    EXPECT_EQ(container.read(postMediaLoaderProvider), first);

    g_postMediaIdentity = SessionIdentity { 2, QStringLiteral("u2") };
    container.invalidate(postMediaIdentitySource);
    const auto second = container.read(postMediaLoaderProvider);
    drainEvents();
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isDisposed());
    EXPECT_EQ(apiFailure(pending)->type(), ApiExceptionType::cancelled);
    EXPECT_EQ(second->holderCount(1), 0);
    clock.advance(16ms);
    // The frame passes without a call: the cancelled post of the old loader is not sent, and the
    // new loader starts with nothing queued.
    EXPECT_TRUE(repository->calls.isEmpty());
}

} // namespace
