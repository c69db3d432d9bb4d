/*
 * Wires the follow coordinator to the session and the bus, resolves how a creator is displayed,
 * and filters bus changes down to follow events. The coordinator is rebuilt when the watched
 * identity changes, while its callback asks for the identity afresh at each publish.
 */
#include "stores/creator/creator_follow_providers.h"

#include "managers/qn_user_providers.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/ref.h"
#include "providers/selection.h"
#include "stores/creator/creator_follow_change.h"

const NotifierProvider<CreatorFollowCoordinator> creatorFollowCoordinatorProvider(
    "creatorFollowCoordinatorProvider", [](Ref &ref) {
        const SessionIdentity session = ref.watch(sessionIdentityProvider);
        // The callback outlives this build function, so it holds its own copy of the ref instead
        // of the reference parameter.
        const Ref self = ref;
        return std::make_shared<CreatorFollowCoordinator>(session, [self] {
            // A retired coordinator answers with an identity no caller can hold.
            return self.mounted() ? self.read(sessionIdentityProvider) : SessionIdentity { -1, std::nullopt };
        }, ref.read(entityChangeBusProvider));
    });

const ProviderFamily<CreatorSummary, CreatorSummaryRef> creatorDisplayProfileProvider
    = ProviderFamily<CreatorSummary, CreatorSummaryRef>::autoDispose(
        "creatorDisplayProfileProvider", [](Ref &ref, const CreatorSummaryRef &summary) -> CreatorSummary {
            const std::optional<QNUser> user = ref.watch(qnCurrentUserProvider);
            // Both watches come before the early returns, so the entry depends on them whichever
            // branch it takes. Selecting the user id keeps other session changes from rebuilding
            // it.
            const std::optional<QString> sessionUserId = ref.watch(
                select(sessionStoreProvider, [](const SessionState &state) { return state.userId; }));
            if (!summary)
                return CreatorSummary {};
            if (!user || user->creatorId != QString::number(summary->id))
                return *summary;
            // The user record and the session may disagree about the account; then the summary
            // stays untouched. A session without a user id doesn't block the user's own values.
            if (sessionUserId && *sessionUserId != user->id)
                return *summary;
            // A user without a nickname keeps the summary's name; a missing avatar shows none.
            return summary->copyWith(
                { .displayName = user->nickname, .avatarUrl = user->avatarUrl.value_or(QString()) });
        });

void listenToCreatorFollowEvents(Ref &ref, std::function<void(const CreatorFollowEvent &)> receive)
{
    listenToEntityChanges(ref, [receive = std::move(receive)](const EntityChange &change) {
        if (const std::optional<CreatorFollowEvent> event = CreatorFollowChange::eventOf(change))
            receive(*event);
    });
}
