/*
 * Runs the friend providers in a real provider container whose friend repository is replaced by a
 * scripted one, so paging, sign-in and failures can be checked page by page. A test builds the
 * fixture, assigns a page function, then runs a provider's future while holding a subscription to
 * it. The repository logs what it was asked for, and that log shows which reads were made. The
 * last test works without the fixture and checks that a change of account removes the previous
 * account's cached pages and no others.
 */
#include "stores/friends/friend_list_providers.h"

#include "api/im/friend_list_cache_providers.h"
#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "api/im/friend_request_summary.h"
#include "api/im/shared_preferences_friend_list_cache_store.h"
#include "platform/session/session_providers.h"
#include "platform/storage/preferences_store.h"
#include "providers/provider_container.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Pages of 50 friends each; the page after `pages` has none.
class PagedFriendRepository final : public FriendRepository {
public:
    // Gets the zero-based number of the read, not the cursor, so a test scripts replies by call
    // order. While it is unset a read throws std::bad_function_call; the signed-out test can leave
    // it so because it expects no read.
    std::function<CursorPage<FriendSummary>(int index)> page;
    QList<std::optional<QString>> cursors;

    QCoro::Task<CursorPage<FriendSummary>> fetchFriends(std::optional<QString> cursor, std::optional<QString>) override
    {
        // Logged before the reply is made, so a read whose page function throws still counts. The
        // size after the append less one is the index, 0 for the first read.
        cursors.append(cursor);
        co_return page(int(cursors.size()) - 1);
    }
    QCoro::Task<CursorPage<FriendSummary>> fetchDisplayFriends(std::optional<QString> cursor) override
    {
        // Shares the log and the numbering with fetchFriends, so the tests hold whichever of the
        // two a provider calls.
        return fetchFriends(std::move(cursor), std::nullopt);
    }

    std::function<CursorPage<FriendRequestSummary>(int index)> requestPage;
    QList<std::pair<QString, std::optional<QString>>> requestReads;

    QCoro::Task<CursorPage<FriendRequestSummary>> fetchFriendRequests(
        QString direction, std::optional<QString> cursor, CancelTokenPtr) override
    {
        requestReads.append({ direction, cursor });
        co_return requestPage(int(requestReads.size()) - 1);
    }
};

CursorPage<FriendRequestSummary> friendRequestsPageOf(
    QStringList statuses, std::optional<QString> next, bool more = true)
{
    CursorPage<FriendRequestSummary> page;
    for (const QString &status : statuses) {
        FriendRequestSummary request;
        request.status = status;
        page.items.append(request);
    }
    page.nextCursor = std::move(next);
    // Set apart from the cursor, so a test can build pages that disagree with themselves, such as
    // more to come with an empty cursor, or no more with a cursor still given.
    page.hasMore = more;
    return page;
}

CursorPage<FriendSummary> friendsPageOf(int index, int count, std::optional<QString> next)
{
    CursorPage<FriendSummary> page;
    for (int i = 0; i < count; ++i) {
        FriendSummary summary;
        // Ids run on across pages of 50: index 0 gives 1 to 50, index 1 gives 51 to 100 and index
        // 99 ends at 5000, so the last id tells how many pages were gathered. A count above 50
        // would make ids overlap.
        summary.userId = index * 50 + i + 1;
        page.items.append(summary);
    }
    page.nextCursor = std::move(next);
    page.hasMore = true;
    return page;
}

struct FriendsProviderFixture {
    std::shared_ptr<PagedFriendRepository> repository = std::make_shared<PagedFriendRepository>();
    std::unique_ptr<ProviderContainer> container;

    explicit FriendsProviderFixture(bool signedIn)
    {
        std::vector<ProviderOverride> overrides { friendRepositoryProvider.overrideWithValue(repository) };
        // The tokens are the only difference between the two modes. The repository is replaced in
        // both, so a signed-out test can still see that nothing was read.
        if (signedIn)
            overrides.push_back(initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
    }

    CursorPage<FriendSummary> load()
    {
        // Held until the future has finished, so the provider has a listener for the whole load.
        const ProviderSubscription kept = container->listen(friendsProvider, [](const auto &) {});
        return testsupport::runTask(container->future(friendsProvider));
    }
};

TEST(FriendsProviderTest, ASignedOutSessionIsTheEmptyListWithoutARequest)
{
    FriendsProviderFixture f(false);
    const CursorPage<FriendSummary> list = f.load();
    EXPECT_TRUE(list.items.isEmpty());
    EXPECT_FALSE(list.hasMore);
    EXPECT_TRUE(f.repository->cursors.isEmpty());
}

TEST(FriendsProviderTest, GathersAtMostAHundredPagesAndStopsAtAnEmptyCursor)
{
    FriendsProviderFixture f(true);
    // Each page names a new cursor and claims more, so only the provider's own limit can end this
    // load. A hundred pages of 50 make 5000 friends, and the last page, index 99, names c100 for
    // whoever goes on from there.
    f.repository->page = [](int index) { return friendsPageOf(index, 50, QStringLiteral("c%1").arg(index + 1)); };
    const CursorPage<FriendSummary> list = f.load();
    EXPECT_EQ(list.items.size(), 5000);
    EXPECT_EQ(list.items.last().userId, 5000);
    EXPECT_TRUE(list.hasMore);
    EXPECT_EQ(list.nextCursor, QStringLiteral("c100"));
    EXPECT_EQ(f.repository->cursors.first(), std::nullopt);
    EXPECT_EQ(f.repository->cursors.at(1), QStringLiteral("c1"));

    FriendsProviderFixture g(true);
    // The second page still claims more but its cursor is present and empty. The load ends there
    // with 2 x 50 friends and turns the claim into no more.
    g.repository->page
        = [](int index) { return friendsPageOf(index, 50, index == 1 ? QString() : QStringLiteral("n")); };
    const CursorPage<FriendSummary> ended = g.load();
    EXPECT_EQ(ended.items.size(), 100);
    EXPECT_FALSE(ended.hasMore);
}

TEST(FriendsProviderTest, AFailedPageFailsTheLoad)
{
    FriendsProviderFixture f(true);
    f.repository->page = [](int index) -> CursorPage<FriendSummary> {
        // Fifty friends are already gathered at this point, yet the load fails as a whole instead
        // of returning them.
        if (index == 1)
            throw std::runtime_error("page failed");
        return friendsPageOf(index, 50, QStringLiteral("c"));
    };
    const ProviderSubscription kept = f.container->listen(friendsProvider, [](const auto &) {});
    EXPECT_THROW(testsupport::runTask(f.container->future(friendsProvider)), std::runtime_error);
}

TEST(FriendsProviderTest, TheTabsListKeepsWhatItGatheredBeforeAFailedPageButNotBeforeTheFirst)
{
    // Failing at index 2 leaves two gathered pages, so the load succeeds with 100 friends. Failing
    // at index 0 leaves nothing to show, so the error has to come through.
    for (const int failing : { 2, 0 }) {
        SCOPED_TRACE(failing);
        FriendsProviderFixture f(true);
        f.repository->page = [failing](int index) -> CursorPage<FriendSummary> {
            if (index == failing)
                throw std::runtime_error("page failed");
            return friendsPageOf(index, 50, QStringLiteral("c%1").arg(index + 1));
        };
        const ProviderSubscription kept = f.container->listen(offlineFriendsProvider, [](const auto &) {});
        if (failing == 0) {
            EXPECT_THROW(testsupport::runTask(f.container->future(offlineFriendsProvider)), std::runtime_error);
            continue;
        }
        const CursorPage<FriendSummary> list = testsupport::runTask(f.container->future(offlineFriendsProvider));
        EXPECT_EQ(list.items.size(), 100);
        // This is the cursor the failed page was asked for with, so the kept list still says where
        // it broke off.
        EXPECT_EQ(list.nextCursor, QStringLiteral("c2"));
        EXPECT_TRUE(list.hasMore);
    }
}

qint64 countIncomingRequests(FriendsProviderFixture &f)
{
    const ProviderSubscription kept = f.container->listen(incomingFriendRequestCountProvider, [](const auto &) {});
    return testsupport::runTask(f.container->future(incomingFriendRequestCountProvider));
}

TEST(IncomingFriendRequestCountTest, CountsThePendingIncomingRequestsOfEveryPage)
{
    FriendsProviderFixture f(true);
    const QString pending = QStringLiteral("pending");
    f.repository->requestPage = [&](int index) {
        if (index == 0)
            return friendRequestsPageOf(
                { pending, QStringLiteral("accepted"), pending, QStringLiteral("expired") }, QStringLiteral("c1"));
        // The flag says no more although a cursor is given, so the flag alone has to stop the
        // count. A third read would get this page again and raise the sum from 2 + 1 to 4.
        return friendRequestsPageOf({ QStringLiteral("canceled"), pending }, QStringLiteral("c2"), false);
    };
    EXPECT_EQ(countIncomingRequests(f), 3);
    using Read = std::pair<QString, std::optional<QString>>;
    EXPECT_EQ(f.repository->requestReads,
        (QList<Read> {
            { QStringLiteral("incoming"), std::nullopt }, { QStringLiteral("incoming"), QStringLiteral("c1") } }));

    // At most a hundred pages; a page saying "more" with an empty cursor ends the count.
    FriendsProviderFixture g(true);
    // The cursor is the same on each page, yet the count runs on to the limit: a repeated cursor
    // does not end it.
    g.repository->requestPage = [&](int) { return friendRequestsPageOf({ pending }, QStringLiteral("n")); };
    EXPECT_EQ(countIncomingRequests(g), 100);
    FriendsProviderFixture h(true);
    h.repository->requestPage = [&](int) { return friendRequestsPageOf({ pending }, QString()); };
    EXPECT_EQ(countIncomingRequests(h), 1);
}

TEST(IncomingFriendRequestCountTest, SignedOutIsZeroWithoutARequestAndAFailedPageFailsTheCount)
{
    FriendsProviderFixture f(false);
    EXPECT_EQ(countIncomingRequests(f), 0);
    EXPECT_TRUE(f.repository->requestReads.isEmpty());

    FriendsProviderFixture g(true);
    g.repository->requestPage = [](int index) -> CursorPage<FriendRequestSummary> {
        // One pending request has been counted by now; the error must come out rather than a
        // partial count of 1.
        if (index == 1)
            throw std::runtime_error("page failed");
        return friendRequestsPageOf({ QStringLiteral("pending") }, QStringLiteral("c"));
    };
    EXPECT_THROW(countIncomingRequests(g), std::runtime_error);
}

} // namespace

namespace {

// Builds a token in the three-part JWT layout in which only the middle part carries data, the
// base64url form of a JSON object with a numeric sub. A one-digit sub makes 9 bytes and so 12
// characters without padding; a two-digit one would end in two "=" signs.
QString friendsTestToken(int sub)
{
    const QByteArray payload = QStringLiteral(R"({"sub":%1})").arg(sub).toUtf8();
    return QStringLiteral("h.") + QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding))
        + QStringLiteral(".s");
}

TEST(FriendListCacheLifecycleTest, AnAccountChangeClearsThePreviousAccountOnly)
{
    ProviderContainer container({ initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
        friendsTestToken(7), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("7") }) });
    // Nothing else here reads this provider, so the subscription is what starts it, and it has to
    // exist before the session changes.
    const ProviderSubscription kept = container.listen(friendListCacheLifecycleProvider, [](const auto &) {});
    const std::shared_ptr<FriendListCacheStore> cache = container.read(friendListCacheStoreProvider);
    const FriendListCacheEntry entry { Json { { "items", Json::array() } }, std::nullopt };
    // The two keys differ only in their first field, the account, so the checks after the switch
    // can tell clearing one account from clearing the whole cache.
    testsupport::runTask(cache->write({ 7, QString(), QString(), 50 }, entry));
    testsupport::runTask(cache->write({ 9, QString(), QString(), 50 }, entry));
    const auto session = container.read(sessionStoreProvider.notifier());

    // A refresh within the account keeps its pages.
    session->setSession(friendsTestToken(7), QStringLiteral("entry_home"), QStringLiteral("r2"), { .persist = false });
    // Lets pending reactions to the session change run first; otherwise a wrongful clearing could
    // come after the read and go unnoticed.
    testsupport::drainEvents();
    EXPECT_TRUE(testsupport::runTask(cache->read({ 7, QString(), QString(), 50 })));

    session->setSession(friendsTestToken(9), QStringLiteral("entry_home"), QStringLiteral("r3"),
        { .persist = false, .userId = QStringLiteral("9") });
    testsupport::drainEvents();
    const std::shared_ptr<PreferencesStore> preferences = container.read(friendListCachePreferencesProvider);
    // Looks at the raw keys instead of reading one page, so that any page or the index left behind
    // for account 7 is found.
    for (const QString &key : preferences->keys())
        EXPECT_FALSE(key.startsWith(QStringLiteral("nuvo_friend_list_cache_v1_7_"))
            || key == SharedPreferencesFriendListCacheStore::indexKey(7))
            << key.toStdString();
    EXPECT_TRUE(testsupport::runTask(cache->read({ 9, QString(), QString(), 50 })));
}

} // namespace
