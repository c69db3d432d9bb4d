/*
 * Builds the membership store for the present session identity and ties it to its surroundings:
 * the user manager gets it attached and the foreground signals set its flag. The isCurrent
 * function given to the store compares the identity and network client of the build with those the
 * container holds at the time of the call, which separates answers of an earlier session. When the
 * build ends, the signals are cut, the manager is detached and the store is disposed.
 */
#include "stores/membership/membership_store_providers.h"

#include "api/client/network_client_providers.h"
#include "api/membership/membership_status_providers.h"
#include "api/membership/membership_status_repository.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "platform/lifecycle/app_foreground.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"

#include <QGuiApplication>

namespace {

// Tells the store whether the application is in the foreground, for as long as the store's build lives.
void followMembershipForeground(const std::shared_ptr<CurrentUserMembershipStore> &store, Ref &ref)
{
    // Without a QGuiApplication there is nothing to follow; the provider then starts the store as
    // being in the foreground.
    if (!qGuiApp)
        return;
    AppForeground &foreground = AppForeground::instance();
    CurrentUserMembershipStore *raw = store.get();
    // The store is also the context object, so Qt drops both connections if it is destroyed first.
    const auto resumed = QObject::connect(&foreground, &AppForeground::resumed, raw, [raw] { raw->setForeground(true); });
    const auto left
        = QObject::connect(&foreground, &AppForeground::wentToBackground, raw, [raw] { raw->setForeground(false); });
    ref.onDispose([resumed, left] {
        QObject::disconnect(resumed);
        QObject::disconnect(left);
    });
}

} // namespace

const NotifierProvider<CurrentUserMembershipStore> currentUserMembershipStoreProvider(
    "currentUserMembershipStoreProvider", [](Ref &ref) {
        const SessionIdentity identity = ref.watch(sessionIdentityProvider);
        const std::shared_ptr<MembershipStatusRepository> repository = ref.watch(membershipStatusRepositoryProvider);
        const std::function<bool(ProviderContainer &)> sameClient = watchNetworkClientIdentity(ref);
        Clock *clock = ref.read(membershipClockProvider);
        const Ref self = ref;
        auto isCurrent = [self, identity, sameClient] {
            // Tested before the container is touched, so an ended build answers false without
            // asking it.
            if (!identity.hasAuthenticatedUser() || !self.mounted())
                return false;
            ProviderContainer &container = self.container();
            return container.read(sessionIdentityProvider) == identity && sameClient(container);
        };
        auto load = [repository] { return repository->loadMembership(); };
        auto store = std::make_shared<CurrentUserMembershipStore>(std::move(isCurrent), std::move(load), *clock);
        store->setForeground(!qGuiApp || AppForeground::instance().isInForeground());
        // Watched, so the container ends this store before the manager it is attached to.
        QNUserManager *manager = ref.watch(qnUserManagerProvider);
        if (manager)
            manager->attachMembership(store.get());
        followMembershipForeground(store, ref);
        // The weak pointer keeps this callback from prolonging the store's life; the raw one only
        // tells the manager which store to detach, before that store is disposed.
        ref.onDispose([manager, weak = std::weak_ptr<CurrentUserMembershipStore>(store), raw = store.get()] {
            if (manager)
                manager->detachMembership(raw);
            if (const auto gone = weak.lock())
                gone->dispose();
        });
        return store;
    });
