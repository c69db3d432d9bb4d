/*
 * Creates the group summary cache and clears an account's lists when the session leaves that
 * account. The lifecycle provider watches the cache and listens to the session store; its value
 * carries no information.
 */
#include "stores/groups/group_summary_cache_providers.h"

#include "async/fire_and_forget.h"
#include "config/app_config.h"
#include "platform/session/session_providers.h"
#include "providers/ref.h"
#include "stores/groups/group_member_nickname_preference.h"
#include "stores/groups/group_summary_cache.h"
#include "utils/clock.h"
#include "utils/text.h"

const Provider<std::shared_ptr<GroupSummaryCache>> groupSummaryCacheProvider(
    "groupSummaryCacheProvider", [](Ref &ref) {
        return std::make_shared<GroupSummaryCache>(ref.watch(groupDisplayPreferencesProvider), QStringLiteral("prod"),
            AppConfig::current().apiBaseUrl(), Clock::system());
    });

const Provider<bool> groupSummaryCacheLifecycleProvider("groupSummaryCacheLifecycleProvider", [](Ref &ref) {
    (void)ref.watch(groupSummaryCacheProvider);
    const Ref self = ref;
    ref.listen(sessionStoreProvider, [self](const std::optional<SessionState> &previous, const SessionState &next) {
        // Without a previous state there is no account to leave.
        if (!previous || !self.mounted())
            return;
        const QString before = Text::trim(previous->userId.value_or(QString()));
        if (before.isEmpty())
            return;
        // From signed-in "42" to signed-in "42" nothing is cleared; to "43", or to "42" no longer
        // authenticated, the lists of "42" go.
        if (before == Text::trim(next.userId.value_or(QString())) && next.isAuthenticated())
            return;
        const std::shared_ptr<GroupSummaryCache> cache = self.read(groupSummaryCacheProvider);
        // Nobody awaits the clearing, so a refused removal is swallowed here.
        fireAndForget(cache->clearAccount(before), [](std::exception_ptr) {});
    });
    return true;
});
