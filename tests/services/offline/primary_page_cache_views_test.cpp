// Visible views, section revalidation, fresh-read zones and the switched-off cache.
#include "services/offline/primary_page_cache.h"

#include "page_cache_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace offlinetest;
using testsupport::drainEvents;
using testsupport::runTask;
using testsupport::runUntil;

namespace {

// Drives a page cache through its loads, section views, refreshes and fresh-read zones, and judges
// it mostly by how many fetches reach the fake server. Tests store copies, move the fake clock 31
// s so that they expire, then change the server's value or error, so the number a load returns
// tells a copy from a fetch. Refreshes run behind the call that starts them, so tests wait with
// runUntil() or drainEvents() before counting. Cache, server, clock and stores come from the
// fixture.
const QString kGroups = QStringLiteral("groups");
const QString kJoined = QStringLiteral("groups:joined");
const QString kManaged = QStringLiteral("groups:managed");

class PageCacheViewsTest : public PageCacheFixture {
protected:
    // Two loads one after the other, as a page's refresh action does.
    QCoro::Task<int> loadBoth(QString first, QString second)
    {
        // Packs both results into one number, so a test sees which load fetched: with copies 1 and
        // 2 and a server value of 5, 55 means two fetches and 52 means only the first.
        const int a = co_await loadPage(first);
        const int b = co_await loadPage(second);
        co_return a * 10 + b;
    }

    // The zone ends with the action: the caller's own loads afterwards serve copies again.
    QCoro::Task<int> refreshThenLoad(QString refreshed, QString after)
    {
        // Named apart: GCC 12 destroys a capturing lambda written inside a co_await expression twice.
        auto action = [this, refreshed]() { return loadPage(refreshed); };
        // The task starts at the call, so the fetch inside the zone is under way before the
        // co_await on the next line.
        auto zoned = m_cache->withFreshReads(std::move(action));
        const int a = co_await std::move(zoned);
        const int b = co_await loadPage(after);
        co_return a * 10 + b;
    }
};

TEST_F(PageCacheViewsTest, ShowViewRefreshesTheExpiredEntriesOfTheNewViewOnly)
{
    m_server->value = page(1);
    ASSERT_EQ(runTask(loadPage(QStringLiteral("joined"), kJoined, true, kGroups)), 1);
    ASSERT_EQ(runTask(loadPage(QStringLiteral("managed"), kManaged, true, kGroups)), 1);
    m_clock.advance(31s);
    QSignalSpy changes(m_cache.get(), &PrimaryPageCache::changes);

    EXPECT_EQ(m_cache->visibleView(kGroups), kGroups);
    m_cache->showView(kGroups, kJoined);
    // showView() returns before its refresh ends. Waiting for the signal and then draining lets an
    // unwanted refresh of the managed list show up too: two loads plus one refresh make 3 calls.
    runUntil([&]() { return changes.count() == 1; });
    drainEvents();
    EXPECT_EQ(m_server->calls, 3) << "only the joined list was refreshed";
    EXPECT_EQ(changes.at(0).at(0).toString(), kGroups);
    EXPECT_EQ(m_cache->visibleView(kGroups), kJoined);
    // A section for which no view was shown names itself as its view.
    EXPECT_EQ(m_cache->visibleView(kHome), kHome);

    // The joined list expires again, so the unchanged view is the only reason left for not
    // fetching.
    m_clock.advance(31s);
    m_cache->showView(kGroups, kJoined);
    drainEvents();
    EXPECT_EQ(m_server->calls, 3) << "the view already shown: nothing happens";

    // A failure of the hidden view is no visible failure of the section.
    m_server->error = apiError(ApiExceptionType::connection);
    // The expired copy is served at once as 1, while the refresh behind it makes the fourth call
    // and fails. That failure belongs to the managed view, which counts for the section only once
    // it is the one shown.
    EXPECT_EQ(runTask(loadPage(QStringLiteral("managed"), kManaged, true, kGroups)), 1);
    runUntil([&]() { return m_server->calls == 4; });
    drainEvents();
    EXPECT_FALSE(m_cache->hasVisibleFailure(kGroups));
    m_cache->showView(kGroups, kManaged);
    EXPECT_TRUE(m_cache->hasVisibleFailure(kGroups));
}

TEST_F(PageCacheViewsTest, RevalidateRunsThreeRefreshesAtATime)
{
    for (int i = 0; i < 5; ++i)
        primeCopy(i, QStringLiteral("k%1").arg(i));
    m_clock.advance(31s);
    // Held requests stay in flight, so the limit can be seen while the revalidation is still
    // running.
    m_server->hold();
    auto revalidation = m_cache->revalidate(kHome, true);
    drainEvents();
    EXPECT_EQ(m_server->inFlight, 3);
    m_server->release();
    runTask(std::move(revalidation));
    // Five priming fetches plus five refreshes. The peak stays at 3 to the end, so each further
    // refresh waited for a free place.
    EXPECT_EQ(m_server->calls, 10);
    EXPECT_EQ(m_server->maxInFlight, 3);
    EXPECT_TRUE(m_cache->staleSections().isEmpty());
}

TEST_F(PageCacheViewsTest, RevalidateWithoutIncludeExpiredRefreshesOnlyStaleEntries)
{
    primeCopy(1);
    m_clock.advance(31s);
    // Age alone does not make an entry stale here: the copy has expired, yet without the second
    // argument it is left alone and the priming fetch stays the only call.
    runTask(m_cache->revalidate(kHome));
    EXPECT_EQ(m_server->calls, 1);
}

TEST_F(PageCacheViewsTest, LoadsInsideWithFreshReadsFetchAndTheirContinuationsStayFresh)
{
    primeCopy(1, QStringLiteral("a"));
    primeCopy(2, QStringLiteral("b"));
    m_server->value = page(5);
    // The clock has not moved, so ordinary loads would give 12 from the copies. The second load
    // starts after the first has suspended and resumed, which shows that the zone is carried
    // across the co_await.
    const int both
        = runTask(m_cache->withFreshReads([this]() { return loadBoth(QStringLiteral("a"), QStringLiteral("b")); }));
    EXPECT_EQ(both, 55);
    EXPECT_EQ(m_server->calls, 4);
    // Zero means no zone is active. A zone left behind would turn later ordinary loads into
    // fetches.
    EXPECT_EQ(FreshReadZone::current(), 0u);
}

TEST_F(PageCacheViewsTest, FreshReadZoneDoesNotReachConcurrentOrLaterOrdinaryLoads)
{
    primeCopy(1, QStringLiteral("a"));
    primeCopy(2, QStringLiteral("b"));
    m_server->value = page(5);
    m_server->hold();
    auto zoned = refreshThenLoad(QStringLiteral("a"), QStringLiteral("b"));
    // Two priming fetches and the zone's own, now held. The zone is therefore suspended, not
    // ended, when the ordinary load below runs.
    EXPECT_EQ(m_server->calls, 3);
    EXPECT_EQ(runTask(loadPage(QStringLiteral("b"))), 2) << "a concurrent ordinary load serves its copy";
    m_server->release();
    // 5 was fetched inside the zone; 2 is the copy of b, loaded after the zone had ended.
    EXPECT_EQ(runTask(std::move(zoned)), 52);
    EXPECT_EQ(m_server->calls, 3);
}

TEST_F(PageCacheViewsTest, FailureOfAFreshReadKeepsTheCopyWithoutTheAutomaticNotice)
{
    primeCopy(1);
    m_server->error = apiError(ApiExceptionType::connection);
    // A fresh read passes its error to the caller instead of falling back to the copy. The failure
    // is still recorded for the section, but no notice is left to take, and the copy stays
    // readable.
    EXPECT_THROW(runTask(m_cache->withFreshReads([this]() { return loadPage(); })), ApiException);
    EXPECT_TRUE(m_cache->hasVisibleFailure(kHome));
    EXPECT_FALSE(m_cache->takeFailureNotice(kHome));
    EXPECT_EQ(runTask(m_cache->read(kFeedKey)), page(1));
}

TEST_F(PageCacheViewsTest, SwitchedOffCacheOnlyFetchesAndTouchesNoStore)
{
    m_cache = makeCache(false);
    m_cache->configure(QStringLiteral("u1"), 1);
    // The spy binds to one object, so it is made after m_cache has been replaced.
    QSignalSpy changes(m_cache.get(), &PrimaryPageCache::changes);
    m_server->value = page(3);

    EXPECT_FALSE(m_cache->isActive());
    EXPECT_FALSE(m_cache->scope());
    EXPECT_EQ(runTask(loadPage()), 3);
    EXPECT_EQ(runTask(loadPage()), 3);
    EXPECT_EQ(m_server->calls, 2);
    EXPECT_EQ(runTask(m_cache->withFreshReads([this]() { return loadPage(); })), 3);
    // From here to the read, each storage and view operation has to complete as a no-op. The store
    // checks at the end would catch a single key, write or secure-store call.
    runTask(m_cache->remember(QStringLiteral("selection.home"), 1));
    runTask(m_cache->revokeReadGate(QStringLiteral("group.history.g1")));
    runTask(m_cache->write(kFeedKey, 1, CacheScope::accountScope(kNamespace, QStringLiteral("u1")), 1));
    runTask(m_cache->clearAccount(QStringLiteral("u1")));
    runTask(m_cache->clearScope(CacheScope::accountScope(kNamespace, QStringLiteral("u1"))));
    m_cache->showView(kGroups, kJoined);
    runTask(m_cache->revalidate(kHome, true));
    EXPECT_FALSE(runTask(m_cache->read(kFeedKey)));
    m_server->error = apiError(ApiExceptionType::connection);
    EXPECT_THROW(runTask(loadPage()), ApiException);
    drainEvents();

    EXPECT_EQ(m_cache->visibleView(kGroups), kGroups);
    // The load above has just failed, but with the cache off the error goes to the caller only.
    EXPECT_FALSE(m_cache->hasVisibleFailure(kHome));
    EXPECT_FALSE(m_cache->takeFailureNotice(kHome));
    EXPECT_TRUE(m_cache->staleSections().isEmpty());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(m_preferences.keys().isEmpty());
    EXPECT_EQ(m_preferences.writeCount(), 0);
    EXPECT_TRUE(m_secure.calls().isEmpty());
}

TEST_F(PageCacheViewsTest, DisposedCacheIsInactiveAndSilent)
{
    primeCopy(1);
    QSignalSpy notified(m_cache.get(), &PrimaryPageCache::stateChanged);
    m_cache->dispose();
    // Configuring after dispose() does not revive the cache. The load below gives the server's 2
    // rather than the primed 1, and no state signal is sent.
    m_cache->configure(QStringLiteral("u2"), 2);
    EXPECT_FALSE(m_cache->isActive());
    m_server->value = page(2);
    EXPECT_EQ(runTask(loadPage()), 2);
    drainEvents();
    EXPECT_EQ(notified.count(), 0);
}

} // namespace
