/*
 * Checks how the setting for like notifications moves between the server, a per-account cache
 * entry and the view model's state. A signed-in account first sees its cached value while the list
 * is fetched, and the server's answer then replaces both the shown value and the entry. Saves
 * carry the version last read, and a version conflict triggers a reload before the error reaches
 * the caller. The view model tests sign in before they first read the view model, while the
 * damaged-entry test calls the cache store directly.
 */
#include "viewmodels/mine/notification_preferences_view_model.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/provider_container.h"
#include "stores/mine/notification_preferences_cache_providers.h"
#include "stores/mine/shared_preferences_notification_preferences_cache_store.h"
#include "support/run_task.h"
#include "viewmodels/mine/notification_preferences_providers.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kLikeListPath = QStringLiteral("/api/v1/me/notification-preferences");
const QString kLikePath = QStringLiteral("/api/v1/me/notification-preferences/interaction_like");

// The comment setting comes first in the list, so the like setting has to be found by its key and
// not by its position.
Json likeList(bool enabled, qint64 version)
{
    return Json { { "preferences",
        Json::array({ Json { { "key", "interaction_comment" }, { "enabled", true } },
            Json { { "key", "interaction_like" }, { "enabled", enabled }, { "available", true }, { "version", version } } }) } };
}

class NotificationPreferencesViewModelTest : public ::testing::Test {
protected:
    NetworkClientFixture f;
    // Declared before the container, whose initializer uses it. The test and the cache share this
    // store, so entries can be planted and inspected directly.
    std::shared_ptr<InMemoryPreferencesStore> prefs = std::make_shared<InMemoryPreferencesStore>();
    ProviderContainer container { { networkClientProvider.overrideWithValue(f.client()),
        notificationPreferencesCachePreferencesProvider.overrideWithValue(std::shared_ptr<PreferencesStore>(prefs)) } };

    void signIn(const QString &userId)
    {
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a-") + userId, QStringLiteral("entry_home"), QStringLiteral("r-") + userId,
                { .persist = false, .startsNewAuthentication = true, .userId = userId });
    }
    // Reading the notifier builds the view model for the current session, which is why tests call
    // it and discard the result.
    std::shared_ptr<NotificationPreferencesViewModel> viewModel()
    {
        return container.read(notificationPreferencesViewModelProvider.notifier());
    }
    NotificationPreferencesState state() { return container.read(notificationPreferencesViewModelProvider); }
    // Returns the raw stored text, or an empty string when there is no entry, so isEmpty() means
    // the account has nothing cached.
    QString entry(qint64 account) const
    {
        return prefs->getString(SharedPreferencesNotificationPreferencesCacheStore::keyFor(account)).value_or(QString());
    }
};

TEST_F(NotificationPreferencesViewModelTest, TheCachedValueShowsFirstAndTheServersReplacesItInTheCache)
{
    // The key and the JSON are written out in full here, which ties the test to the stored format:
    // a change to either would leave existing entries unread.
    prefs->setString(QStringLiteral("nuvo_notification_preferences_v1_42"),
        QStringLiteral(R"({"account_id":42,"key":"interaction_like","enabled":false,"available":true,"version":3})"));
    // The delay leaves a window in which only the cached value can be shown: off from version 3
    // first, then on from version 4.
    f.server.on(QStringLiteral("GET"), kLikeListPath, FakeResponse::envelope(likeList(true, 4)).withDelay(300));
    signIn(QStringLiteral("42"));
    (void)viewModel();
    runUntil([&] { return state().preference.has_value(); });
    EXPECT_FALSE(state().preference->enabled);
    // The cached value is provisional, so loading stays set until the server has answered.
    EXPECT_TRUE(state().isLoading);
    runUntil([&] { return !state().isLoading; });
    EXPECT_TRUE(state().preference->enabled);
    EXPECT_EQ(entry(42),
        QStringLiteral(R"({"account_id":42,"key":"interaction_like","enabled":true,"available":true,"version":4})"));
}

TEST_F(NotificationPreferencesViewModelTest, AForeignOrDamagedEntryIsRemovedAndNeverShown)
{
    // Three kinds of unusable entry: one naming account 7 under the key of account 42, text that
    // is not JSON, and valid JSON that is an array instead of an object.
    const QList<QString> entries { QStringLiteral(R"({"account_id":7,"key":"interaction_like","enabled":false})"),
        QStringLiteral("not json"), QStringLiteral("[1,2]") };
    for (const QString &stored : entries) {
        SCOPED_TRACE(stored.toStdString());
        SharedPreferencesNotificationPreferencesCacheStore cache(prefs);
        prefs->setString(SharedPreferencesNotificationPreferencesCacheStore::keyFor(42), stored);
        EXPECT_FALSE(runTask(cache.read(42)));
        // Reading has a side effect: a rejected entry is deleted, so it is not parsed again next
        // time.
        EXPECT_FALSE(prefs->contains(SharedPreferencesNotificationPreferencesCacheStore::keyFor(42)));
    }
}

TEST_F(NotificationPreferencesViewModelTest, SavingSendsTheBareVersionAndAStaleOneReloads)
{
    int reads = 0;
    // The first read gives the switch on at version 5 and any later one gives it off at version 9,
    // so the version reveals whether a reload took place.
    f.server.on(QStringLiteral("GET"), kLikeListPath, [&reads](const RecordedRequest &) {
        ++reads;
        return FakeResponse::envelope(reads == 1 ? likeList(true, 5) : likeList(false, 9));
    });
    f.server.on(QStringLiteral("PUT"), kLikePath,
        FakeResponse::json(409, Json { { "code", 40904 }, { "message", "设置已更新，请刷新后重试" } }));
    signIn(QStringLiteral("42"));
    (void)viewModel();
    runUntil([&] { return state().preference && !state().isLoading; });

    // The value shown already sends nothing.
    runTask(viewModel()->setInteractionLike(true));
    EXPECT_EQ(f.server.requestCount(QStringLiteral("PUT"), kLikePath), 0);

    // The error must still reach the caller after the reload, so that it can be reported.
    try {
        runTask(viewModel()->setInteractionLike(false));
        ADD_FAILURE() << "a stale save fails";
    } catch (const ApiException &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("设置已更新，请刷新后重试"));
    }
    const QList<RecordedRequest> sent = f.server.requests();
    ASSERT_EQ(f.server.requestCount(QStringLiteral("PUT"), kLikePath), 1);
    // The version is sent without quotes here. Reads are skipped, and the count above ensures that
    // exactly one save is checked.
    for (const RecordedRequest &request : sent) {
        if (request.method == QStringLiteral("PUT"))
            EXPECT_EQ(request.header("If-Match"), QByteArrayLiteral("5"));
    }
    EXPECT_FALSE(state().preference->enabled);
    // The value off would also fit the refused request, so the version settles it: 9 can only come
    // from the reload.
    EXPECT_EQ(state().preference->version, 9);
    EXPECT_FALSE(state().isSaving);
}

// Each account reads only its own entry, and a sign-out removes the ending account's one.
TEST_F(NotificationPreferencesViewModelTest, TheCacheIsKeptPerAccount)
{
    f.server.on(QStringLiteral("GET"), kLikeListPath, FakeResponse::envelope(likeList(false, 2)));
    signIn(QStringLiteral("42"));
    (void)viewModel();
    // Wait for the entry itself, since the next step needs account 42 to have something stored.
    runUntil([&] { return !entry(42).isEmpty(); });
    signIn(QStringLiteral("43"));
    // The new answer is registered before the view model is read again, and its delay keeps
    // account 43 loading long enough to see that no value is shown.
    f.server.on(QStringLiteral("GET"), kLikeListPath, FakeResponse::envelope(likeList(true, 6)).withDelay(300));
    (void)viewModel();
    runUntil([&] { return state().isLoading && !state().preference; });
    EXPECT_FALSE(state().preference) << "account 43 never sees 42's value";
    runUntil([&] { return !entry(43).isEmpty(); });
    // Loading account 43 wrote its own entry and left that of 42 as it was.
    EXPECT_TRUE(entry(42).contains(QStringLiteral("\"enabled\":false")));
    EXPECT_TRUE(entry(43).contains(QStringLiteral("\"enabled\":true")));
    SharedPreferencesNotificationPreferencesCacheStore cache(prefs);
    // Clears the entry by account id while account 43 is signed in, so the id passed in decides
    // what is removed, not the current session.
    runTask(cache.clearAccount(42));
    EXPECT_TRUE(entry(42).isEmpty());
}

} // namespace
