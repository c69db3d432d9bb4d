/*
 * Builds the controllers behind the support form and its order picker, each tied to the session
 * identity it watches. A changed identity rebuilds them, and the old controller is disposed
 * through its onDispose hook. Besides the identity fixed at construction, each controller gets a
 * reader of the present one, so it can tell that the session moved on while a call was in flight.
 */
#include "viewmodels/membership/membership_support_form_providers.h"

#include "api/membership/membership_purchase_repository.h"
#include "api/membership/membership_support_repository.h"
#include "config/app_config.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "viewmodels/membership/orders_history_providers.h"

#include <QUuid>

const NotifierProviderFamily<MembershipSupportFormController, SupportFormKey> membershipSupportFormProvider
    = NotifierProviderFamily<MembershipSupportFormController, SupportFormKey>::autoDispose(
        "membershipSupportFormProvider", [](Ref &ref, const SupportFormKey &key) {
            const SessionIdentity identity = ref.watch(sessionIdentityProvider);
            MembershipSupportFormController::Dependencies dependencies {
                .support = ref.watch(membershipSupportRepositoryProvider),
                .purchases = ref.watch(membershipPurchaseRepositoryProvider),
                .journal = ref.watch(membershipSupportJournalProvider),
                .journalScope = SupportJournalScope(identity.userId.value_or(QString()), AppConfig::current().apiBaseUrl(), key),
                .identity = identity,
                .currentIdentity = {},
                .newOperationId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); },
            };
            // The reader outlives this builder call, so it captures its own copy of the ref and
            // not the reference parameter.
            const Ref self = ref;
            dependencies.currentIdentity = [self]() -> SessionIdentity {
                // Once the provider is unmounted, the container is no longer read and this fixed
                // identity is returned.
                if (!self.mounted())
                    return SessionIdentity { -1, QStringLiteral("\n") };
                return self.container().read(sessionIdentityProvider);
            };
            auto controller = std::make_shared<MembershipSupportFormController>(std::move(dependencies));
            std::weak_ptr<MembershipSupportFormController> weak = controller;
            // A screen may still hold the controller when the provider lets go, so it is disposed
            // explicitly and not left to its last owner. The weak pointer keeps this hook from
            // being an owner itself.
            ref.onDispose([weak] {
                if (const auto built = weak.lock())
                    built->dispose();
            });
            return controller;
        });

const NotifierProvider<OrdersHistoryController> membershipSupportOrderPickerProvider
    = NotifierProvider<OrdersHistoryController>::autoDispose(
        "membershipSupportOrderPickerProvider", [](Ref &ref) -> std::shared_ptr<OrdersHistoryController> {
            const SessionIdentity identity = ref.watch(sessionIdentityProvider);
            OrdersHistoryController::Options options;
            options.repository = ref.watch(membershipPurchaseRepositoryProvider);
            options.scope = membershipSessionScope(identity);
            // Captured as a plain pointer, so the container has to outlive each call of the scope
            // reader.
            ProviderContainer *container = &ref.container();
            // Read anew on each call, while options.scope above stays what it was when the
            // controller was built.
            options.scopeReader = [container] { return membershipSessionScope(container->read(sessionIdentityProvider)); };
            options.signedIn = identity.hasAuthenticatedUser();
            auto controller = std::make_shared<OrdersHistoryController>(std::move(options));
            const std::weak_ptr<OrdersHistoryController> weak = controller;
            ref.onDispose([weak] {
                if (const auto built = weak.lock())
                    built->dispose();
            });
            return controller;
        });
