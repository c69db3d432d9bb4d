/*
 * Wires up the friend-list cache: the preferences feed the store, and a session listener wipes an
 * account's pages once the access token no longer belongs to it. The listener works only while
 * friendListCacheLifecycleProvider is alive, so something has to keep watching that provider.
 */
#include "api/im/friend_list_cache_providers.h"

#include "api/im/access_token_account_id.h"
#include "api/im/shared_preferences_friend_list_cache_store.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/notifier_provider.h"
#include "providers/ref.h"
#include "utils/clock.h"

const Provider<std::shared_ptr<PreferencesStore>> friendListCachePreferencesProvider(
    "friendListCachePreferencesProvider",
    [](Ref &) -> std::shared_ptr<PreferencesStore> { return std::make_shared<InMemoryPreferencesStore>(); });

const Provider<std::shared_ptr<FriendListCacheStore>> friendListCacheStoreProvider(
    "friendListCacheStoreProvider", [](Ref &ref) -> std::shared_ptr<FriendListCacheStore> {
        return std::make_shared<SharedPreferencesFriendListCacheStore>(
            ref.watch(friendListCachePreferencesProvider), Clock::system());
    });

const Provider<bool> friendListCacheLifecycleProvider("friendListCacheLifecycleProvider", [](Ref &ref) {
    // A copy, because the listener runs after the builder's own reference is gone.
    const Ref self = ref;
    ref.listen(sessionStoreProvider, [self](const std::optional<SessionState> &previous, const SessionState &next) {
        if (!previous || !self.mounted())
            return;
        // Accounts are compared, not tokens: a renewed token of account 7 keeps its pages, while 7
        // followed by 8 or by no account clears those of 7.
        const std::optional<qint64> before = friendCacheAccountIdFromAccessToken(previous->accessToken);
        if (!before || before == friendCacheAccountIdFromAccessToken(next.accessToken))
            return;
        const std::shared_ptr<FriendListCacheStore> cache = self.read(friendListCacheStoreProvider);
        // Nothing waits for the wipe and its failure is swallowed, so the session change goes on
        // regardless.
        fireAndForget(cache->clearAccount(*before), [](std::exception_ptr) {});
    });
    return true;
});
