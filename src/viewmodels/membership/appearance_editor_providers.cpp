/*
 * Builds an editor per kind and ties it to the session and network client present at that moment.
 * The watched values cause a rebuild when they change, while the hooks look at the container
 * afresh on each call, so a late reply is judged by the session of that time.
 */
#include "viewmodels/membership/appearance_editor_providers.h"

#include "api/client/network_client_providers.h"
#include "api/membership/appearance_repository.h"
#include "api/membership/membership_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/membership/current_user_membership_store.h"
#include "stores/membership/membership_benefits_provider.h"
#include "stores/membership/membership_public_projection_providers.h"
#include "stores/membership/membership_store_providers.h"

#include <QUuid>

const NotifierProviderFamily<AppearanceEditor, AppearanceEditorKind> appearanceEditorProvider(
    "appearanceEditorProvider", [](Ref &ref, const AppearanceEditorKind &kind) {
        const SessionIdentity identity = ref.watch(sessionIdentityProvider);
        const std::shared_ptr<AppearanceRepository> repository = ref.watch(appearanceRepositoryProvider);
        const std::function<bool(ProviderContainer &)> sameClient = watchNetworkClientIdentity(ref);
        const Ref self = ref;
        AppearanceEditor::Hooks hooks;
        // Uses read instead of watch, since this runs long after the build and should only
        // compare. mounted() comes first because the container is reached through the ref.
        hooks.isCurrent = [self, identity, sameClient] {
            if (!self.mounted())
                return false;
            ProviderContainer &container = self.container();
            return container.read(sessionIdentityProvider) == identity && sameClient(container);
        };
        hooks.newOperationId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
        hooks.onSaved = [self] {
            if (!self.mounted())
                return;
            ProviderContainer &container = self.container();
            // Runs after acceptOperation has adopted the saved result, so the re-reads start from
            // a finished write.
            container.read(currentUserMembershipStoreProvider.notifier())->refreshRelated();
            container.invalidate(membershipPublicProjectionProvider);
            container.invalidate(membershipBenefitsProvider);
        };
        auto editor = std::make_shared<AppearanceEditor>(repository, kind, std::move(hooks));
        // A weak pointer, so the dispose callback does not itself keep the editor alive.
        std::weak_ptr<AppearanceEditor> weak = editor;
        ref.onDispose([weak] {
            if (const auto built = weak.lock())
                built->dispose();
        });
        return editor;
    });
