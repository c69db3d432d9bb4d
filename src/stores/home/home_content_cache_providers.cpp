/*
 * Wires the home content cache to its preferences store and clock, and clears an account's cached
 * content once the session leaves that account. The clearing listener is registered while the
 * lifecycle provider is being built, so nothing is cleared until something reads that provider.
 */
#include "stores/home/home_content_cache_providers.h"

#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/notifier_provider.h"
#include "providers/ref.h"
#include "stores/home/shared_preferences_home_content_cache_store.h"
#include "utils/clock.h"
#include "utils/text.h"

const Provider<std::shared_ptr<PreferencesStore>> homeContentCachePreferencesProvider(
    "homeContentCachePreferencesProvider",
    [](Ref &) -> std::shared_ptr<PreferencesStore> { return std::make_shared<InMemoryPreferencesStore>(); });

const Provider<std::shared_ptr<HomeContentCacheStore>> homeContentCacheStoreProvider(
    "homeContentCacheStoreProvider", [](Ref &ref) -> std::shared_ptr<HomeContentCacheStore> {
        return std::make_shared<SharedPreferencesHomeContentCacheStore>(
            ref.watch(homeContentCachePreferencesProvider), Clock::system());
    });

const Provider<bool> homeContentCacheLifecycleProvider("homeContentCacheLifecycleProvider", [](Ref &ref) {
    (void)ref.watch(homeContentCacheStoreProvider);
    const Ref self = ref;
    ref.listen(sessionStoreProvider, [self](const std::optional<SessionState> &previous, const SessionState &next) {
        if (!previous || !self.mounted())
            return;
        const QString before = Text::trim(previous->userId.value_or(QString()));
        // Going from user "7" to "8", or to no user, clears "7"; signing in from no user, or a
        // session change that keeps the same id, clears nothing.
        if (before.isEmpty() || before == Text::trim(next.userId.value_or(QString())))
            return;
        const std::shared_ptr<HomeContentCacheStore> cache = self.read(homeContentCacheStoreProvider);
        // Runs unawaited with errors swallowed, so a failed clearing doesn't disturb the session
        // change.
        fireAndForget(cache->clearAccount(before), [](std::exception_ptr) {});
    });
    return true;
});
