/*
 * Keeps a table of app-wide coordinators by slot number and turns it into live subscriptions on
 * demand. Registration stores only a name and a function that can start listening; no provider is
 * listened to until keepAll runs those functions against a container and hands the subscriptions
 * to its caller. The provider at the end fills a registry with the built-in entries and gives it
 * out read-only, so entries must be added before that point.
 */
#include "main/app_keep_alive_registry.h"

#include "api/im/friend_list_cache_providers.h"
#include "main/desktop_alert_bindings.h"
#include "managers/qn_user_providers.h"
#include "services/im/im_connection_providers.h"
#include "services/im/im_message_sound_coordinator.h"
#include "services/legal/legal_consent_retry_provider.h"
#include "services/push/tim_push_providers.h"
#include "stores/groups/group_capture_coordinator_providers.h"
#include "stores/groups/group_summary_cache_providers.h"
#include "stores/home/home_content_cache_providers.h"
#include "viewmodels/auth/auth_view_model_providers.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"
#include "viewmodels/membership/membership_purchase_controller_providers.h"

namespace {

// The root view's fixed slots of the app-wide coordinators; the features that own the others register theirs.
constexpr int kLegalConsentRetrySlot = 1;
// The number decides when a coordinator is started: keepAll takes the lower slot first, so 5 is
// listened to before 6. Reusing a number would silently drop the coordinator registered there
// before.
constexpr int kFriendListCacheLifecycleSlot = 2;
constexpr int kHomeContentCacheLifecycleSlot = 3;
constexpr int kQnUserCacheLifecycleSlot = 5;
constexpr int kQnUserSessionBootstrapSlot = 6;
constexpr int kImConnectionSlot = 7;
constexpr int kC2cGuardLifecycleSlot = 8;
constexpr int kDesktopNotificationSlot = 9;
constexpr int kDesktopSocialSyncSlot = 10;
constexpr int kImMessageSoundSlot = 11;
constexpr int kTimPushBootstrapSlot = 12;
constexpr int kMessageCenterForegroundRefreshSlot = 13;
constexpr int kGroupCaptureCoordinatorSlot = 14;
constexpr int kGroupSummaryCacheLifecycleSlot = 15;
constexpr int kMembershipBootstrapSlot = 16;

} // namespace

// An empty keeper is accepted here; names() still lists it, while keepAll passes over it.
void AppKeepAliveRegistry::add(int slot, QString name, Keeper keeper)
{
    m_entries[slot] = Entry {std::move(name), std::move(keeper)};
}

std::vector<ProviderSubscription> AppKeepAliveRegistry::keepAll(ProviderContainer &container) const
{
    std::vector<ProviderSubscription> kept;
    // The map iterates by ascending key, so slots added as 12, 3, 7 are listened to as 3, 7, 12.
    for (const auto &[slot, entry] : m_entries) {
        // Calling an empty std::function throws, which would cost the later slots their
        // subscriptions.
        if (entry.keeper)
            kept.push_back(entry.keeper(container));
    }
    return kept;
}

QStringList AppKeepAliveRegistry::names() const
{
    QStringList list;
    for (const auto &[slot, entry] : m_entries)
        list.append(entry.name);
    return list;
}

const Provider<std::shared_ptr<const AppKeepAliveRegistry>> appKeepAliveRegistryProvider(
    "appKeepAliveRegistryProvider", [](Ref &) {
        // The keeper made by addProvider holds a reference to its provider, not a copy, so a
        // provider registered here must outlive the registry, as globals do.
        auto registry = std::make_shared<AppKeepAliveRegistry>();
        registry->addProvider(kLegalConsentRetrySlot, legalConsentRetryProvider);
        registry->addProvider(kFriendListCacheLifecycleSlot, friendListCacheLifecycleProvider);
        registry->addProvider(kHomeContentCacheLifecycleSlot, homeContentCacheLifecycleProvider);
        registry->addProvider(kQnUserCacheLifecycleSlot, qnUserCacheLifecycleProvider);
        registry->addProvider(kQnUserSessionBootstrapSlot, qnUserSessionBootstrapProvider);
        registry->addProvider(kImConnectionSlot, imConnectionStateProvider);
        registry->addProvider(kC2cGuardLifecycleSlot, c2cGuardLifecycleProvider);
        registry->addProvider(kDesktopNotificationSlot, desktopNotificationCoordinatorProvider);
        registry->addProvider(kDesktopSocialSyncSlot, desktopSocialNotificationSyncProvider);
        registry->addProvider(kImMessageSoundSlot, imMessageSoundCoordinatorProvider);
        registry->addProvider(kTimPushBootstrapSlot, timPushBootstrapProvider);
        registry->addProvider(kMessageCenterForegroundRefreshSlot, messageCenterForegroundRefreshProvider);
        registry->addProvider(kGroupCaptureCoordinatorSlot, groupCaptureCoordinatorProvider);
        registry->addProvider(kGroupSummaryCacheLifecycleSlot, groupSummaryCacheLifecycleProvider);
        registry->addProvider(kMembershipBootstrapSlot, membershipAppleBootstrapProvider);
        return std::shared_ptr<const AppKeepAliveRegistry>(std::move(registry));
    });
