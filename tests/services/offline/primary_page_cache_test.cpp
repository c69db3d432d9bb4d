/*
 * Exercises the cache that serves a page from a stored copy and refreshes it behind the caller. A
 * load answers from memory or storage when it can, starts a fetch if the copy is due, and reports
 * the outcome through signals, stale sections and failure records. Tests steer this with a fake
 * clock and a scripted endpoint whose gate holds fetches in flight. Entries belong to an account
 * scope and a sign-in generation, so configure must run before a load can cache, and a change of
 * either discards what was there.
 */
#include "services/offline/primary_page_cache.h"

#include "page_cache_fixture.h"
#include "utils/client_error.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace offlinetest;
using testsupport::drainEvents;
using testsupport::runTask;
using testsupport::runUntil;

namespace {

using PrimaryPageCacheTest = PageCacheFixture;

TEST_F(PrimaryPageCacheTest, FetchedPageIsSealedInPreferencesAndServedAfterARestart)
{
    primeCopy(7);
    EXPECT_EQ(m_server->calls, 1);
    const QString scope = CacheScope::accountScope(kNamespace, QStringLiteral("u1"));
    EXPECT_EQ(m_cache->scope(), scope);
    EXPECT_EQ(storedNames(), QStringList { SealedPageStore::entryName(scope, kFeedKey) });
    EXPECT_TRUE(m_secure.value(SealedPageStore::keyName(scope)));

    // Same sign-in after a restart: the stored copy is served at once and refreshed behind it.
    m_cache = makeCache(true);
    // User and generation match the first cache, so this configure keeps the stored entries. The
    // new instance has no copy in memory, which means the 7 below can only come from storage.
    m_cache->configure(QStringLiteral("u1"), 1);
    m_server->value = page(8);
    // Holding the refresh keeps the section stale long enough to be observed. The clock has not
    // moved, so a copy first read from storage is refreshed even when it is younger than thirty
    // seconds.
    m_server->hold();
    EXPECT_EQ(runTask(loadPage()), 7);
    EXPECT_EQ(m_cache->staleSections(), QSet<QString> { kHome });
    // The spy has to exist before the release, or the announcement could pass unseen.
    QSignalSpy changes(m_cache.get(), &PrimaryPageCache::changes);
    m_server->release();
    runUntil([&]() { return changes.count() == 1; });
    EXPECT_EQ(changes.at(0).at(0).toString(), kHome);
    EXPECT_TRUE(m_cache->staleSections().isEmpty());
    EXPECT_EQ(runTask(m_cache->read(kFeedKey)), page(8));
}

TEST_F(PrimaryPageCacheTest, CopyYoungerThanThirtySecondsIsNotRefreshedOlderOneIsOnce)
{
    primeCopy(1);
    QSignalSpy notified(m_cache.get(), &PrimaryPageCache::stateChanged);
    m_clock.advance(10s);
    EXPECT_EQ(runTask(loadPage()), 1);
    drainEvents();
    EXPECT_EQ(m_server->calls, 1);
    EXPECT_TRUE(m_cache->staleSections().isEmpty());

    // The copy is now 10 + 21 = 31 seconds old, just past the thirty-second limit.
    m_clock.advance(21s);
    m_server->value = page(2);
    m_server->hold();
    EXPECT_EQ(runTask(loadPage()), 1);
    EXPECT_EQ(runTask(loadPage()), 1) << "a second load joins the refresh in flight";
    // One call came from priming and one from the refresh; the second stale load added none.
    EXPECT_EQ(m_server->calls, 2);
    m_server->release();
    runUntil([&]() { return m_cache->staleSections().isEmpty(); });
    drainEvents();
    EXPECT_EQ(m_server->calls, 2);
    EXPECT_GE(notified.count(), 2) << "served stale, then fetched";
    EXPECT_EQ(runTask(loadPage()), 2);
}

TEST_F(PrimaryPageCacheTest, ConcurrentLoadsOfOneKeyShareOneFetch)
{
    m_server->value = page(3);
    m_server->hold();
    // Both loads are started before either is awaited, so the second meets the first one's
    // unfinished work instead of a finished copy.
    auto first = loadPage();
    auto second = loadPage();
    m_server->release();
    EXPECT_EQ(runTask(std::move(first)), 3);
    EXPECT_EQ(runTask(std::move(second)), 3);
    EXPECT_EQ(m_server->calls, 1);
}

TEST_F(PrimaryPageCacheTest, RefreshFailingForWantOfNetworkKeepsTheCopyAndRecordsTheStaleSection)
{
    for (const ApiExceptionType type :
        { ApiExceptionType::connection, ApiExceptionType::timeout, ApiExceptionType::server }) {
        SCOPED_TRACE(static_cast<int>(type));
        // Each row gets its own account, cache and endpoint, so a failure or copy left by the
        // previous error type cannot satisfy the checks.
        restart(QStringLiteral("user-%1").arg(static_cast<int>(type)));
        primeCopy(1);
        m_clock.advance(31s);
        m_server->error = apiError(type);
        EXPECT_EQ(runTask(loadPage()), 1);
        runUntil([&]() { return m_cache->hasVisibleFailure(kHome); });
        EXPECT_EQ(m_cache->staleSections(), QSet<QString> { kHome });
        // Taking the notice uses it up, so the user is told once, while hasVisibleFailure can go
        // on reporting the failure.
        EXPECT_TRUE(m_cache->takeFailureNotice(kHome));
        EXPECT_FALSE(m_cache->takeFailureNotice(kHome)) << "once until the failures clear";
        EXPECT_EQ(runTask(m_cache->read(kFeedKey)), page(1)) << "the copy stays";

        m_server->error = nullptr;
        m_server->value = page(2);
        // A successful revalidation fetches the section's entry again and clears both the failure
        // and the stale mark, with no page load needed.
        runTask(m_cache->revalidate(kHome));
        EXPECT_FALSE(m_cache->hasVisibleFailure(kHome));
        EXPECT_TRUE(m_cache->staleSections().isEmpty());
        EXPECT_EQ(runTask(loadPage()), 2);
    }
}

TEST_F(PrimaryPageCacheTest, FailureOfALaterPageIsShownOldButRaisesNoNotice)
{
    primeCopy(1, QStringLiteral("page2"));
    m_clock.advance(31s);
    m_server->error = apiError(ApiExceptionType::connection);
    QSignalSpy notified(m_cache.get(), &PrimaryPageCache::stateChanged);
    // The last argument turns off failure notices for this load. The section still counts as
    // stale, but nothing is recorded as a visible failure.
    EXPECT_EQ(runTask(loadPage(QStringLiteral("page2"), std::nullopt, false)), 1);
    runUntil([&]() { return notified.count() == 2; }); // served old, then the failure recorded
    EXPECT_EQ(m_cache->staleSections(), QSet<QString> { kHome });
    EXPECT_FALSE(m_cache->hasVisibleFailure(kHome));
    EXPECT_FALSE(m_cache->takeFailureNotice(kHome));
}

TEST_F(PrimaryPageCacheTest, RefusedRefreshDropsStoredAndMemoryCopiesAndAnnouncesTheSection)
{
    // These errors are treated as an answer about the page and not as a lack of network, so the
    // old copy may no longer be shown. Compare connection, timeout and server errors, which keep
    // it.
    for (const ApiExceptionType type : { ApiExceptionType::business, ApiExceptionType::unauthorized,
             ApiExceptionType::badCertificate, ApiExceptionType::unknown, ApiExceptionType::invalidResponse }) {
        SCOPED_TRACE(static_cast<int>(type));
        restart(QStringLiteral("user-%1").arg(static_cast<int>(type)));
        primeCopy(1);
        ASSERT_EQ(storedNames().size(), 1);
        m_clock.advance(31s);
        m_server->error = apiError(type);
        QSignalSpy changes(m_cache.get(), &PrimaryPageCache::changes);
        // The caller still gets 1, because the copy is served before the refresh has failed.
        EXPECT_EQ(runTask(loadPage()), 1);
        runUntil([&]() { return changes.count() == 1; });
        EXPECT_TRUE(storedNames().isEmpty());
        EXPECT_FALSE(runTask(m_cache->read(kFeedKey)));
        EXPECT_TRUE(m_cache->staleSections().isEmpty());
        EXPECT_FALSE(m_cache->hasVisibleFailure(kHome));
        EXPECT_THROW(runTask(loadPage()), ApiException) << "the page now shows the real error";
    }
}

TEST_F(PrimaryPageCacheTest, CancelledRefreshRecordsNothing)
{
    primeCopy(1);
    m_clock.advance(31s);
    m_server->error = apiError(ApiExceptionType::cancelled);
    EXPECT_EQ(runTask(loadPage()), 1);
    // A cancelled refresh leaves no failure to wait for, so the test watches the endpoint: call 2
    // has been made and nothing is in flight. Draining events then lets the cache handle the
    // result.
    runUntil([&]() { return m_server->calls == 2 && m_server->inFlight == 0; });
    drainEvents();
    EXPECT_FALSE(m_cache->hasVisibleFailure(kHome));
    EXPECT_EQ(storedNames().size(), 1);
}

TEST_F(PrimaryPageCacheTest, NoCopyAndAFailedFetchGoesToTheCallerAndRecordsNothing)
{
    // A failure is recorded only against a copy that is being shown old. Here there is none, so
    // the exception itself tells the caller.
    m_server->error = apiError(ApiExceptionType::connection);
    EXPECT_THROW(runTask(loadPage()), ApiException);
    EXPECT_FALSE(m_cache->hasVisibleFailure(kHome));
    EXPECT_TRUE(m_cache->staleSections().isEmpty());
}

TEST_F(PrimaryPageCacheTest, CopyThatNoLongerDecodesIsIgnoredAndFetched)
{
    m_server->value = Json::array({ 1 });
    // The identity decoder accepts any JSON, which is how the array [1] gets cached. The later
    // load decodes with pageNumber, which needs an object with "v", so the copy is passed over and
    // a second fetch made.
    runTask(m_cache->load(kFeedKey, kHome, fetchFrom(m_server), identity));
    m_server->value = page(4);
    EXPECT_EQ(runTask(loadPage()), 4);
    EXPECT_EQ(m_server->calls, 2);
}

TEST_F(PrimaryPageCacheTest, FetchThatDoesNotDecodeFailsAndStoresNothing)
{
    // An empty array has no "v", so pageNumber throws. Decoding has to come before storing, or a
    // page that cannot be read would be kept.
    m_server->value = Json::array();
    EXPECT_ANY_THROW(runTask(loadPage()));
    EXPECT_TRUE(storedNames().isEmpty());
}

TEST_F(PrimaryPageCacheTest, AccountSwitchDuringALoadCancelsItAndWritesNothingForEitherAccount)
{
    m_server->value = page(1);
    m_server->hold();
    auto load = loadPage();
    // The switch happens while the fetch is held, so its answer arrives under another scope and
    // generation. Storing it would put the first account's page under the second one, or bring
    // back entries just cleared.
    m_cache->configure(QStringLiteral("u2"), 2);
    m_server->release();
    try {
        runTask(std::move(load));
        FAIL() << "the load completed";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::cancelled);
        EXPECT_EQ(error.message(), QStringLiteral("账号已切换"));
    }
    drainEvents();
    EXPECT_TRUE(storedNames(QStringLiteral("u1")).isEmpty());
    EXPECT_TRUE(storedNames(QStringLiteral("u2")).isEmpty());
}

TEST_F(PrimaryPageCacheTest, ConfigureDeletesThePreviousScopesEntriesAndKey)
{
    primeCopy(1);
    const QString oldScope = CacheScope::accountScope(kNamespace, QStringLiteral("u1"));
    QSignalSpy notified(m_cache.get(), &PrimaryPageCache::stateChanged);

    // Repeating the current user and generation must do nothing, or a repeated session update
    // would wipe a good cache.
    m_cache->configure(QStringLiteral("u1"), 1);
    drainEvents();
    EXPECT_EQ(notified.count(), 0) << "same scope and generation: nothing happens";
    EXPECT_EQ(storedNames().size(), 1);

    m_cache->configure(QStringLiteral("u2"), 2);
    // The clear runs as queued store work after configure returns, so the test waits for the old
    // scope's key to vanish before it looks at the entries.
    runUntil([&]() { return !m_secure.value(SealedPageStore::keyName(oldScope)); });
    EXPECT_TRUE(storedNames(QStringLiteral("u1")).isEmpty());
    EXPECT_GE(notified.count(), 1);

    // A new sign-in of the same account is a new generation: its old entries go as well.
    primeCopy(1);
    m_cache->configure(QStringLiteral("u2"), 3);
    runUntil([&]() { return storedNames(QStringLiteral("u2")).isEmpty(); });
    // Without a user there is no scope, which makes the cache inactive.
    m_cache->configure(std::nullopt, 3);
    EXPECT_FALSE(m_cache->isActive());
}

TEST_F(PrimaryPageCacheTest, WriteFailureIsReportedRememberIgnoresItAndRevokedGateClearsTheScope)
{
    const QString scope = *m_cache->scope();
    const QString gate = QStringLiteral("group.history.g1");
    Json allowed = Json::object();
    allowed["allowed"] = true;
    // The allowed gate is stored first, so there is something that a failed revocation could
    // wrongly leave in force.
    runTask(m_cache->remember(gate, allowed));
    ASSERT_EQ(runTask(m_cache->read(gate)), allowed);

    m_preferences.setFailWrites(true);
    try {
        // write takes the scope and generation its value belongs to. It reports a storage failure
        // to its caller, whereas remember, below, swallows the same failure.
        runTask(m_cache->write(QStringLiteral("k"), 1, scope, 1));
        FAIL() << "the write succeeded";
    } catch (const ClientError &error) {
        EXPECT_TRUE(error.is(ClientError::Domain::PageCache, ClientError::Kind::Storage));
        EXPECT_STREQ(error.what(), "Display snapshot persistence failed");
    }
    EXPECT_NO_THROW(runTask(m_cache->remember(QStringLiteral("selection.groups"), 1)));

    // The gate cannot be rewritten, so the whole scope goes: without its key no stored entry unseals.
    runTask(m_cache->revokeReadGate(gate));
    EXPECT_FALSE(m_secure.value(SealedPageStore::keyName(scope)));
    EXPECT_FALSE(runTask(m_cache->read(gate))) << "no stored allowed gate survives without its key";
}

TEST_F(PrimaryPageCacheTest, RememberAndRevokedGateRoundTrip)
{
    runTask(m_cache->remember(QStringLiteral("selection.home"), "推荐"));
    EXPECT_EQ(runTask(m_cache->read(QStringLiteral("selection.home"))), Json("推荐"));
    // Revoking stores an explicit {"allowed": false} and does not just delete the entry, even for
    // a gate that was never remembered.
    runTask(m_cache->revokeReadGate(QStringLiteral("group.history.g1")));
    Json revoked = Json::object();
    revoked["allowed"] = false;
    EXPECT_EQ(runTask(m_cache->read(QStringLiteral("group.history.g1"))), revoked);
}

TEST_F(PrimaryPageCacheTest, StoredCopyOlderThanThirtyDaysReadsAsNone)
{
    primeCopy(1);
    // A new instance has nothing in memory, so the read below has to go to storage, where the age
    // limit is checked.
    m_cache = makeCache(true);
    m_cache->configure(QStringLiteral("u1"), 1);
    // The copy was stored at the clock's default start, so it is now 31 days old against a limit
    // of 30.
    m_clock.setNow(testsupport::FakeClock::kDefaultStart + std::chrono::hours(31 * 24));
    EXPECT_FALSE(runTask(m_cache->read(kFeedKey)));
}

TEST_F(PrimaryPageCacheTest, ClearAccountRemovesThatAccountsScopeCurrentOrNot)
{
    primeCopy(1);
    // The cache is still configured for u1, so clearing must empty its memory as well as the
    // store; otherwise the read below would still find the page.
    runTask(m_cache->clearAccount(QStringLiteral("u1")));
    EXPECT_TRUE(storedNames().isEmpty());
    EXPECT_FALSE(runTask(m_cache->read(kFeedKey))) << "memory copies of the current scope go too";
}

} // namespace

namespace {

// The network client's side of a cached GET: its decoder result lives in a shared slot.
QCoro::Task<int> readAsNetworkClient(PageCacheReader &reader, std::shared_ptr<Endpoint> server, bool firstPage)
{
    // The reader's load hands back no value, so decode puts the page number in this slot. The
    // closure shares ownership, which keeps the slot alive for as long as the cache holds the
    // decoder.
    auto result = std::make_shared<std::optional<int>>();
    PageCacheLoad load;
    load.key = kFeedKey;
    load.section = kHome;
    load.notifyFailure = firstPage;
    load.loader = fetchFrom(server);
    load.decode = [result](const Json &raw) { result->emplace(pageNumber(raw)); };
    // Checks that a page decodes without touching the slot, so validating a page cannot change the
    // result the caller reads.
    load.validate = [](const Json &raw) { (void)pageNumber(raw); };
    auto loading = reader.load(std::move(load));
    co_await std::move(loading);
    // The first star follows the shared pointer, the second opens the optional. This relies on
    // decode having run before the load completes.
    co_return **result;
}

TEST_F(PrimaryPageCacheTest, ServesTheNetworkClientAsItsPageCacheReader)
{
    PageCacheReader &reader = *m_cache;
    m_server->value = page(1);
    EXPECT_TRUE(reader.isActive());
    EXPECT_EQ(runTask(readAsNetworkClient(reader, m_server, true)), 1);
    m_clock.advance(31s);
    m_server->value = page(2);
    QSignalSpy changes(m_cache.get(), &PrimaryPageCache::changes);
    EXPECT_EQ(runTask(readAsNetworkClient(reader, m_server, true)), 1) << "the copy first";
    // The refresh ends a turn of the event loop after it stored the new copy (and cleared the stale mark):
    // until then a later load would join it instead of fetching. Its announcement comes after its end.
    runUntil([&]() { return changes.count() == 1; });
    EXPECT_TRUE(m_cache->staleSections().isEmpty());
    EXPECT_EQ(runTask(readAsNetworkClient(reader, m_server, true)), 2);

    // Without a view the entry belongs to the section's own view.
    m_server->error = apiError(ApiExceptionType::timeout);
    // The last copy was stored 31 seconds after the start, so another 31 seconds makes it due
    // again and the refresh meets the timeout.
    m_clock.advance(31s);
    EXPECT_EQ(runTask(readAsNetworkClient(reader, m_server, true)), 2);
    runUntil([&]() { return m_cache->hasVisibleFailure(kHome); });
    EXPECT_EQ(m_cache->visibleView(kHome), kHome);
}

TEST_F(PrimaryPageCacheTest, InactiveReaderJustFetchesAndDecodes)
{
    // Removing the user makes the reader inactive. Loads still work, but nothing is kept, so two
    // loads cost two fetches.
    m_cache->configure(std::nullopt, 2);
    PageCacheReader &reader = *m_cache;
    m_server->value = page(4);
    EXPECT_FALSE(reader.isActive());
    EXPECT_EQ(runTask(readAsNetworkClient(reader, m_server, true)), 4);
    EXPECT_EQ(runTask(readAsNetworkClient(reader, m_server, true)), 4);
    EXPECT_EQ(m_server->calls, 2);
}

} // namespace
