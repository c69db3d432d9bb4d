/*
 * Builds the lookup from a person's ids to the signed-in user's remark, and answers queries
 * against it. The provider starts from the business remarks, drops removed and terminated friends
 * and the user's own id, then walks the visible friends to fill gaps from the chat remarks and to
 * index remarks by creator id. resolve tries the three maps in turn and falls back to the name the
 * view already has.
 */
#include "stores/messages/user_display_names.h"

#include "api/im/friend_summary.h"
#include "models/common/cursor_page.h"
#include "platform/session/session_providers.h"
#include "providers/async_value.h"
#include "providers/notifier_provider.h"
#include "providers/ref.h"
#include "providers/selection.h"
#include "stores/friends/locally_removed_friends.h"
#include "stores/friends/visible_friends_provider.h"
#include "stores/messages/c2c_guard_providers.h"
#include "stores/messages/friend_conversation_remark_store.h"


UserDisplayNames::UserDisplayNames()
{
    // Shared by all empty lookups, because equality compares the pointer: one empty lookup
    // following another counts as no change.
    static const std::shared_ptr<const Maps> empty = std::make_shared<const Maps>();
    m_maps = empty;
}

UserDisplayNames::UserDisplayNames(
    QHash<QString, QString> byUserId, QHash<QString, QString> byImUserId, QHash<qint64, QString> byCreatorId)
    : m_maps(std::make_shared<const Maps>(Maps { std::move(byUserId), std::move(byImUserId), std::move(byCreatorId) }))
{
}

QString UserDisplayNames::resolve(const QString &fallback, const UserDisplayNameArgs &person) const
{
    if (person.deleted)
        return fallback;
    std::optional<QString> candidate;
    if (person.userId) {
        const auto found = m_maps->byUserId.constFind(QString::number(*person.userId));
        if (found != m_maps->byUserId.constEnd())
            candidate = *found;
    }
    // Asked only when the user id had no entry. An entry that is blank still counts as found, so
    // for user 7 with a blank remark the result is the fallback, even if the chat id has a remark.
    if (!candidate && person.imUserId) {
        const auto found = m_maps->byImUserId.constFind(person.imUserId->trimmed());
        if (found != m_maps->byImUserId.constEnd())
            candidate = *found;
    }
    if (!candidate && person.creatorId) {
        const auto found = m_maps->byCreatorId.constFind(*person.creatorId);
        if (found != m_maps->byCreatorId.constEnd())
            candidate = *found;
    }
    // Covers both a missing entry and a blank one: each ends as an empty text and gives the
    // fallback.
    const QString trimmed = candidate.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

const Provider<UserDisplayNames> userDisplayNamesProvider("userDisplayNamesProvider", [](Ref &ref) {
    const bool signedIn
        = ref.watch(select(sessionStoreProvider, [](const SessionState &state) { return state.isAuthenticated(); }));
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    // The friend data below is not touched while signed out or while a session is ending.
    if (!signedIn)
        return UserDisplayNames();
    if (ref.watch(sessionTerminationBarrierProvider))
        return UserDisplayNames();

    const QHash<QString, QString> byImUserId = ref.watch(friendConversationRemarksProvider);
    // The published map changes whenever the business remarks can, so reading them is enough.
    QHash<QString, QString> byUserId = ref.read(friendConversationRemarksProvider.notifier())->businessRemarks();

    const QHash<qint64, qint64> removed = ref.watch(locallyRemovedFriendsProvider);
    const C2cGuardSnapshot snapshot = ref.watch(c2cGuardSnapshotProvider);
    // Only the keys matter here; they are the user ids of the removed friends.
    for (auto it = removed.constBegin(); it != removed.constEnd(); ++it)
        byUserId.remove(QString::number(it.key()));
    for (const C2cGuardRecord &record : snapshot.records()) {
        // Records with other event types leave the remark in place.
        if (record.event.eventType == QStringLiteral("terminated"))
            byUserId.remove(QString::number(record.event.peerUserId));
    }
    const QString ownId = identity.userId.value_or(QString());
    byUserId.remove(ownId);

    QHash<qint64, QString> byCreatorId;
    const AsyncValue<CursorPage<FriendSummary>> friends = ref.watch(visibleFriendsProvider);
    // Until the friends have loaded, the lookup still works by user id and chat id; only the
    // creator map is empty.
    if (friends.hasValue()) {
        for (const FriendSummary &friendSummary : friends.value().items) {
            const QString userId = QString::number(friendSummary.userId);
            if (userId == ownId)
                continue;
            QString remark = byUserId.value(userId);
            // Tests for presence and not for a blank text, so a business remark stored as blank is
            // not replaced by the chat remark. If friend 7 has no entry and the chat remark is
            // "Ann", "Ann" is also stored under user id 7.
            if (!byUserId.contains(userId))
                remark = byImUserId.value(friendSummary.imUserId.trimmed());
            if (remark.isEmpty())
                continue;
            byUserId.insert(userId, remark);
            // Absent, zero and negative creator ids get no entry.
            if (friendSummary.creatorId && *friendSummary.creatorId > 0)
                byCreatorId.insert(*friendSummary.creatorId, remark);
        }
    }
    return UserDisplayNames(std::move(byUserId), byImUserId, std::move(byCreatorId));
});
