/*
 * Builds the purchase controller with its channel, journal and coordinator, and wires it to the
 * session around it. The controller's provider takes a scope from the identity at build time and
 * hands over a function that computes the scope again on demand, so that later work can notice a
 * changed session. Values that are watched rebuild the controller, while legal documents and the
 * purchase switch reach the living one through listeners. Callbacks hold the controller weakly and
 * test whether the provider is still mounted before they read from the container. Recovery and
 * warming run in the background with their failures dropped.
 */
#include "viewmodels/membership/membership_purchase_controller_providers.h"

#include "api/membership/membership_purchase_repository.h"
#include "api/membership/membership_status_providers.h"
#include "async/fire_and_forget.h"
#include "config/app_config.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/legal/membership_purchase_legal_documents.h"
#include "services/payment/apple_purchase_channel_adapter.h"
#include "services/payment/purchase_channel.h"
#include "services/payment/purchase_coordinator.h"
#include "services/payment/purchase_journal.h"
#include "services/payment/support_journal.h"
#include "stores/membership/current_user_membership_store.h"
#include "stores/membership/membership_benefits_provider.h"
#include "stores/membership/membership_capabilities_providers.h"
#include "stores/membership/membership_public_projection_providers.h"
#include "stores/membership/membership_store_providers.h"
#include "viewmodels/membership/membership_display_catalog_store.h"
#include "viewmodels/membership/membership_purchase_controller_checkout.h"
#include "viewmodels/membership/membership_purchase_controller_original.h"

#include <QUuid>

namespace {

const QString &purchaseEnvironmentName()
{
    static const QString name = QStringLiteral("prod");
    return name;
}

// Makes both the fixed scope of a controller and the one computed on demand, so the two are equal
// as long as identity and base address stay the same.
PurchaseSessionScope purchaseSessionScopeOf(const SessionIdentity &identity)
{
    return PurchaseSessionScope { identity, purchaseEnvironmentName(), AppConfig::current().apiBaseUrl(),
        purchaseEnvironmentName() };
}

// While the documents load or after an error the map is empty, even if an earlier value is still
// held. The catalog read on iOS then sends no legal versions.
MembershipTextMap readablePurchaseLegalVersionsOf(const AsyncValue<MembershipPurchaseLegalDocuments> &documents)
{
    if (documents.isLoading() || documents.hasError() || !documents.hasValue())
        return {};
    return documents.value().versions();
}

void ignoreMembershipWarmingFailure(std::exception_ptr)
{
}

// A transaction event of the App Store channel: the controller of the session reads again.
QCoro::Task<void> membershipTransactionArrived(std::weak_ptr<MembershipPurchaseController> weak)
{
    // The locked pointer lives until the awaited refresh ends, so the controller cannot be
    // destroyed halfway through it. If it is already gone, the event is dropped.
    if (const auto live = weak.lock())
        co_await live->original().refreshAfterTransaction();
}

} // namespace

// With windows here, gates that ask for iOS, such as canCheckPaymentResult and
// canAdoptOriginalOrder, answer false.
constinit const Provider<MembershipPlatform> membershipPlatformProvider(
    "membershipPlatformProvider", [](Ref &) { return MembershipPlatform::windows; });

constinit const Provider<std::shared_ptr<const PurchaseChannelAdapter>> membershipPurchaseAdapterProvider(
    "membershipPurchaseAdapterProvider", [](Ref &ref) -> std::shared_ptr<const PurchaseChannelAdapter> {
        (void)ref.watch(sessionIdentityProvider);
        // One shared instance serves all sessions: a new identity runs this function again but
        // yields the same pointer.
        static const std::shared_ptr<const PurchaseChannelAdapter> disabled
            = std::make_shared<const DisabledPurchaseChannelAdapter>();
        return disabled;
    });

constinit const Provider<std::shared_ptr<PurchaseJournal>> membershipPurchaseJournalProvider(
    "membershipPurchaseJournalProvider", [](Ref &ref) -> std::shared_ptr<PurchaseJournal> {
        return std::make_shared<SecurePurchaseJournal>(ref.watch(membershipSecureStoreProvider));
    });

constinit const NotifierProvider<MembershipPurchaseController> membershipPurchaseControllerProvider(
    "membershipPurchaseControllerProvider", [](Ref &ref) {
        const SessionIdentity identity = ref.watch(sessionIdentityProvider);
        const PurchaseSessionScope scope = purchaseSessionScopeOf(identity);
        const std::shared_ptr<MembershipPurchaseRepository> repository = ref.watch(membershipPurchaseRepositoryProvider);
        // Read and not watched: new documents must not replace the controller and lose a purchase
        // in progress. The listener below passes them on.
        const AsyncValue<MembershipPurchaseLegalDocuments> legal = ref.read(membershipPurchaseLegalDocumentsProvider);
        const std::shared_ptr<PurchaseJournal> journal = ref.watch(membershipPurchaseJournalProvider);
        const std::shared_ptr<const PurchaseChannelAdapter> adapter = ref.watch(membershipPurchaseAdapterProvider);
        // Without a user the journal scope is formed with an empty user id.
        const PurchaseJournalScope journalScope
            = PurchaseJournalScope::forSession(identity.userId.value_or(QString()), scope.apiBaseUrl);
        Clock *clock = ref.read(membershipClockProvider);

        // The closures outlive this function, so they keep their own copy of the ref and not a
        // reference to the parameter.
        const Ref self = ref;
        // After unmounting it returns an empty scope, which differs from the scope of a built
        // controller, and so work such as drainRefresh stops.
        auto currentScope = [self] {
            if (!self.mounted())
                return PurchaseSessionScope {};
            return purchaseSessionScopeOf(self.container().read(sessionIdentityProvider));
        };
        auto newOperationId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
        PurchaseCoordinator::Dependencies coordinated { adapter, journal, repository, journalScope, scope, currentScope,
            newOperationId, [] { return false; } };
        auto coordinator = std::make_unique<PurchaseCoordinator>(std::move(coordinated), *clock);

        const std::shared_ptr<CurrentUserMembershipStore> store = ref.watch(currentUserMembershipStoreProvider.notifier());
        std::function<QCoro::Task<bool>()> preflight = ref.read(membershipPurchasePreflightProvider);
        const MembershipPlatform platform = ref.watch(membershipPlatformProvider);

        MembershipPurchaseController::Dependencies dependencies;
        dependencies.signedIn = identity.hasAuthenticatedUser();
        dependencies.coordinator = std::move(coordinator);
        dependencies.currentScope = currentScope;
        dependencies.newOperationId = newOperationId;
        // Reads the capabilities at each call, so a changed switch takes effect without a new
        // controller. As long as no value has arrived, purchasing is off.
        dependencies.purchaseEnabled = [self] {
            if (!self.mounted())
                return false;
            const AsyncValue<MembershipModuleCapabilities> capabilities
                = self.container().read(membershipModuleCapabilitiesProvider);
            return capabilities.hasValue() && capabilities.value().purchaseEnabled;
        };
        // The reads call this when the membership differs from the one before; benefits and public
        // projection are derived again then.
        dependencies.onMembershipChanged = [self] {
            if (!self.mounted())
                return;
            self.container().invalidate(membershipBenefitsProvider);
            self.container().invalidate(membershipPublicProjectionProvider);
        };
        dependencies.platform = platform;
        dependencies.preflight = std::move(preflight);
        dependencies.readableLegalVersions = readablePurchaseLegalVersionsOf(legal);
        dependencies.repository = repository;
        dependencies.scope = scope;
        dependencies.membershipStore = store;
        auto controller = std::make_shared<MembershipPurchaseController>(std::move(dependencies), *clock);

        // The closures below must not own the controller, or they would keep it alive after the
        // provider has let go of it.
        const std::weak_ptr<MembershipPurchaseController> weak = controller;
        ref.listen(membershipPurchaseLegalDocumentsProvider,
            [weak](const auto &, const AsyncValue<MembershipPurchaseLegalDocuments> &next) {
                if (const auto live = weak.lock())
                    live->original().updateReadablePurchaseLegalVersions(readablePurchaseLegalVersionsOf(next));
            });
        // The new value is ignored on purpose: the controller asks purchaseEnabled itself, so this
        // is only a signal.
        ref.listen(membershipModulePurchaseEnabledProvider, [weak](const auto &, const bool &) {
            if (const auto live = weak.lock())
                live->notifyPurchaseSwitchChanged();
        });
        fireAndForget(controller->initializeOriginal(), &ignoreMembershipWarmingFailure);
        // Only the App Store channel reports transactions and storefront changes; this build's channel does not.
        if (const auto apple = std::dynamic_pointer_cast<const ApplePurchaseChannelAdapter>(adapter)) {
            // The provider hands out a const adapter, but setting callbacks needs a mutable one.
            const auto hooked = std::const_pointer_cast<ApplePurchaseChannelAdapter>(apple);
            hooked->setTransactionCallback([weak] { return membershipTransactionArrived(weak); });
            // The confirmation shown to the buyer is dropped first, then the products are loaded
            // anew, since prices can differ between storefronts.
            hooked->setStorefrontCallback([weak, self] {
                if (const auto live = weak.lock())
                    live->checkout().invalidateDisplayConfirmation();
                if (self.mounted())
                    self.container().invalidate(appleDisplayProductsProvider);
            });
            // Started only after both callbacks are set, so an event reported during the start
            // finds its receiver.
            fireAndForget(apple->start(), &ignoreMembershipWarmingFailure);
        }
        // Disposes the controller explicitly, because another holder of the shared pointer could
        // delay its destructor.
        ref.onDispose([weak] {
            if (const auto gone = weak.lock())
                gone->dispose();
        });
        return controller;
    });

// The value says that a user is signed in and a refresh was started, not that it succeeded.
// Watching the capabilities starts it again when they change.
constinit const Provider<bool> membershipAppleBootstrapProvider("membershipAppleBootstrapProvider", [](Ref &ref) {
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    if (!identity.hasAuthenticatedUser())
        return false;
    const std::shared_ptr<CurrentUserMembershipStore> store = ref.watch(currentUserMembershipStoreProvider.notifier());
    (void)ref.watch(membershipModuleCapabilitiesProvider);
    fireAndForget(store->refresh(false), &ignoreMembershipWarmingFailure);
    return true;
});
