/*
 * Brings the views of a relationship in line after a friend was removed or a user blocked. It
 * first settles the other user's chat id, then marks the chat and the friend locally, announces
 * the change on the entity bus and at last starts background refreshes whose results it does not
 * wait for. The local marks are set before the reloads are started.
 */
#include "viewmodels/friends/relationship_views.h"

#include "api/im/friend_summary.h"
#include "async/fire_and_forget.h"
#include "models/im/im_conversation_key.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "stores/friends/friend_contact_matches_notifier.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/friends/locally_removed_friends.h"
#include "stores/friends/relationship_change.h"
#include "stores/messages/c2c_guard_providers.h"
#include "stores/messages/c2c_guard_snapshot.h"
#include "utils/text.h"
#include "viewmodels/messages/im_conversation_view_model.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"
#include "viewmodels/messages/message_center_summary_controller.h"
#include "viewmodels/messages/message_center_summary_providers.h"

// A source is tried only while those before it gave nothing but blanks: with " " given and "u7" in
// the friend list, the result is "u7".
QString relationshipPeerImUserId(ProviderContainer &container, qint64 userId, const std::optional<QString> &imUserId)
{
    QString peer = Text::trim(imUserId.value_or(QString()));
    if (peer.isEmpty()) {
        // An unloaded list counts as empty.
        const AsyncValue<CursorPage<FriendSummary>> friends = container.read(friendsProvider);
        if (friends.hasValue()) {
            // Only the items already loaded are searched; an entry of the user with a blank id
            // does not end the search.
            for (const FriendSummary &entry : friends.value().items) {
                if (entry.userId != userId)
                    continue;
                peer = Text::trim(entry.imUserId);
                if (!peer.isEmpty())
                    break;
            }
        }
    }
    if (peer.isEmpty()) {
        const C2cGuardSnapshot snapshot = container.read(c2cGuardSnapshotProvider);
        if (const std::optional<C2cGuardRecord> record = snapshot.recordFor(userId))
            peer = Text::trim(record->event.peerImUserId);
    }
    return peer;
}

void invalidateRelationshipViews(ProviderContainer &container, qint64 userId, const std::optional<QString> &imUserId)
{
    // Resolved before the change is published, because publishing reloads the friend list this
    // lookup may depend on.
    const QString peer = relationshipPeerImUserId(container, userId, imUserId);
    // Without a chat id no chat can be marked, but the remaining steps need only the user id and
    // still run.
    if (!peer.isEmpty())
        container.read(imConversationsProvider.notifier())->markC2cTerminatedLocally(ImConversationKey::c2c(peer));

    // The guard position at the time of the removal, against which a later reopening counts as
    // newer.
    const qint64 guardMark = container.read(c2cGuardSnapshotProvider).afterId();
    container.read(locallyRemovedFriendsProvider.notifier())->markRemoved(userId, guardMark);

    // The friend list, the requests and what acts on the user read themselves again.
    RelationshipChange::publish(*container.read(entityChangeBusProvider), userId);
    // A match may still offer the person as a friend (or as addable after a block).
    container.read(friendContactMatchesProvider.notifier())->clear();

    auto refreshing = container.read(messageCenterSummaryProvider.notifier())->refreshSilently();
    fireAndForget(std::move(refreshing));
    const FriendRelationshipSynchronize synchronize = container.read(friendRelationshipSynchronizeProvider);
    // With nothing to run, the synchronisation is skipped.
    if (synchronize.run) {
        auto syncing = synchronize(true);
        fireAndForget(std::move(syncing));
    }
}
