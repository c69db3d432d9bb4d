/*
 * Carries a membership change to the views: it drops the stored summary, raises the group's
 * generation, announces it on the bus and then looks up a fresh summary. When the lookup gives no
 * usable row, or one without avatar members, the conversation profiles are loaded as a second
 * source. Each refresh takes a token for its group, and after a lookup or profile load it stores a
 * result only if that token and the session identity still hold.
 */
#include "services/chat/chat_group_membership_refresh_coordinator.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "models/chat/chat_group_detail.h"
#include "models/chat/chat_group_summary.h"
#include "models/common/cursor_page.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "services/chat/chat_group_membership_change.h"
#include "services/chat/chat_group_membership_profile_refreshes.h"
#include "stores/groups/group_summary_cache.h"
#include "stores/groups/group_summary_cache_providers.h"
#include "stores/navigation/primary_tab_refresh.h"
#include "stores/navigation/primary_tab_refresh_providers.h"
#include "utils/text.h"

#include <QPointer>

// Only the summary's id is trimmed here, so imGroupId must arrive trimmed.
bool chatGroupSummaryMatchesDetail(
    const ChatGroupSummary &summary, const ChatGroupDetail &detail, const QString &imGroupId)
{
    return summary.id == detail.id && summary.status == QLatin1String("active")
        && summary.myStatus == QLatin1String("active") && summary.providerGroupId
        && Text::trim(*summary.providerGroupId) == imGroupId;
}

ChatGroupMembershipRefreshCoordinator::ChatGroupMembershipRefreshCoordinator(ProviderContainer &container)
    : m_container(&container)
{
}

ChatGroupMembershipRefreshCoordinator::~ChatGroupMembershipRefreshCoordinator() = default;

// With state {0: 2, 7: 3}, group 7 gets 5 and group 9 gets 2. Key 0 gets 2, since its own count
// must not be added twice.
qint64 ChatGroupMembershipRefreshCoordinator::generation(const QHash<qint64, qint64> &state, qint64 chatGroupId)
{
    return state.value(chatGroupId, 0) + (chatGroupId == 0 ? 0 : state.value(0, 0));
}

// A group that never had a refresh counts as token 0, while the first refresh takes token 1.
bool ChatGroupMembershipRefreshCoordinator::isCurrent(
    const SessionIdentity &identity, qint64 chatGroupId, quint64 token) const
{
    return m_container->read(sessionIdentityProvider) == identity && m_tokens.value(chatGroupId, 0) == token;
}

// Publishes the key's own count, not the sum from generation(): with {0: 2, 7: 3}, bump(7)
// publishes 4. The state is set first, so whoever handles the change can already read the new
// generation.
void ChatGroupMembershipRefreshCoordinator::bump(qint64 chatGroupId)
{
    QHash<qint64, qint64> next = state();
    const qint64 generation = next.value(chatGroupId, 0) + 1;
    next.insert(chatGroupId, generation);
    setState(std::move(next));
    ChatGroupMembershipChange::publish(*m_container->read(entityChangeBusProvider), chatGroupId, generation);
}

void ChatGroupMembershipRefreshCoordinator::requestGroupsTabRefresh()
{
    m_container->read(primaryTabRefreshProvider)->requestRefresh(PrimaryTabRefresh::groups);
}

QCoro::Task<void> ChatGroupMembershipRefreshCoordinator::refreshAfterMembershipChange(ChatGroupDetail detail)
{
    const QString imGroupId = detail.providerGroupId ? Text::trim(*detail.providerGroupId) : QString();
    const std::shared_ptr<ChatGroupMembershipProfileRefreshes> refreshes
        = m_container->read(chatGroupMembershipProfileRefreshesProvider.notifier());
    // Read before the removal below, because its avatar members may be needed once the lookup is
    // back.
    const std::optional<ChatGroupSummary> previous = refreshes->state().contains(imGroupId)
        ? std::optional<ChatGroupSummary>(refreshes->state().value(imGroupId))
        : std::nullopt;
    refreshes->remove(imGroupId);
    requestGroupsTabRefresh();
    // Without a valid group id there is no key to count under, so the refresh ends with the old
    // summary dropped and the tab asked to reload.
    if (detail.id <= 0)
        co_return;

    const SessionIdentity identity = m_container->read(sessionIdentityProvider);
    const quint64 token = m_tokens.value(detail.id, 0) + 1;
    // Taken before the first suspension, so a later refresh of the same group outdates this one
    // however their replies are ordered.
    m_tokens.insert(detail.id, token);
    bump(detail.id);
    if (imGroupId.isEmpty())
        co_return;

    // The coordinator may be destroyed while the lookup is pending; the pointer then turns null
    // and no member is touched.
    const QPointer<ChatGroupMembershipRefreshCoordinator> self(this);
    const std::shared_ptr<ChatGroupRepository> repository = m_container->read(chatGroupRepositoryProvider);
    std::optional<CursorPage<ChatGroupSummary>> page;
    // A failed lookup leaves page empty, which leads to the fallback instead of an error for the
    // caller.
    try {
        ChatGroupMineQuery query;
        query.providerGroupId = imGroupId;
        query.limit = 1;
        auto looking = repository->fetchMine(QStringLiteral("active"), query);
        page = co_await std::move(looking);
    } catch (...) {
    }
    if (!self || !self->isCurrent(identity, detail.id, token))
        co_return;
    // Anything but exactly one matching row is not stored; a row for a group the user has
    // meanwhile left fails the match too.
    if (!page || page->items.size() != 1 || !chatGroupSummaryMatchesDetail(page->items.first(), detail, imGroupId)) {
        co_await self->fallback(detail.id, imGroupId, detail, identity, token);
        co_return;
    }
    const std::shared_ptr<ChatGroupMembershipProfileRefreshes> current
        = self->m_container->read(chatGroupMembershipProfileRefreshesProvider.notifier());
    ChatGroupSummary summary = page->items.first();
    if (!summary.avatarMembers.isEmpty()) {
        current->cache(summary);
        co_return;
    }
    // The lookup may lack the faces of the composite avatar: keep the ones shown so far.
    summary.avatarMembers = previous ? previous->avatarMembers : QList<ChatGroupAvatarMember> {};
    // Stored before the fallback, so the new name and other fields are available while the
    // profiles load, and remain if that load fails.
    current->cache(summary);
    co_await self->fallback(detail.id, imGroupId, detail, identity, token);
}

QCoro::Task<void> ChatGroupMembershipRefreshCoordinator::fallback(
    qint64 chatGroupId, QString imGroupId, ChatGroupDetail detail, SessionIdentity identity, quint64 token)
{
    const QPointer<ChatGroupMembershipRefreshCoordinator> self(this);
    // Copied to a local because reading m_container after the co_await would go through this,
    // which may be gone.
    ProviderContainer *container = m_container;
    try {
        // Announced stale before the map is requested; the other order could hand back profiles
        // from before the change.
        StaleChange::publish(*container->read(entityChangeBusProvider), kChatGroupProfilesKind);
        auto loading = container->future(chatGroupConversationProfilesProvider);
        const QHash<QString, ChatGroupSummary> profiles = co_await std::move(loading);
        if (!self || !self->isCurrent(identity, chatGroupId, token))
            co_return;
        const auto found = profiles.constFind(imGroupId);
        // Without a matching profile, a summary the caller has already stored stays as it is.
        if (found != profiles.constEnd() && chatGroupSummaryMatchesDetail(*found, detail, imGroupId))
            container->read(chatGroupMembershipProfileRefreshesProvider.notifier())->cache(*found);
    } catch (...) {
    }
}

// Clears the caches first, then runs the ordinary membership refresh. A failure to clear the
// account's cache is swallowed, so the refresh still follows.
QCoro::Task<void> ChatGroupMembershipRefreshCoordinator::refreshAfterGovernanceChange(ChatGroupDetail detail)
{
    const QPointer<ChatGroupMembershipRefreshCoordinator> self(this);
    ProviderContainer *container = m_container;
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    if (identity.userId && !identity.userId->isEmpty()) {
        try {
            auto clearing = container->read(groupSummaryCacheProvider)->clearAccount(*identity.userId);
            co_await std::move(clearing);
        } catch (...) {
        }
    }
    // The user may have changed during the clearing; the steps below would then act on another
    // session's state.
    if (!self || container->read(sessionIdentityProvider) != identity)
        co_return;
    // This also empties what the refresh reads as the previous summary, so a lookup without avatar
    // members is stored with none until the fallback supplies them.
    container->read(chatGroupMembershipProfileRefreshesProvider.notifier())->clear();
    StaleChange::publish(*container->read(entityChangeBusProvider), kChatGroupProfilesKind);
    co_await self->refreshAfterMembershipChange(std::move(detail));
}

void ChatGroupMembershipRefreshCoordinator::markGroupChanged(std::optional<qint64> chatGroupId)
{
    // No id, 0 and -3 all become 0, the key for every group; 7 stays 7.
    const qint64 target = chatGroupId && *chatGroupId >= 1 ? *chatGroupId : 0;
    // Raising the tokens makes running refreshes fail isCurrent(). A group without an entry has no
    // refresh to stop, so none is added.
    for (auto it = m_tokens.begin(); it != m_tokens.end(); ++it) {
        if (target == 0 || it.key() == target)
            ++it.value();
    }
    const std::shared_ptr<ChatGroupMembershipProfileRefreshes> refreshes
        = m_container->read(chatGroupMembershipProfileRefreshesProvider.notifier());
    if (target == 0)
        refreshes->clear();
    else
        refreshes->removeGroup(target);
    StaleChange::publish(*m_container->read(entityChangeBusProvider), kChatGroupProfilesKind);
    bump(target);
    requestGroupsTabRefresh();
}

// The watched identity is not used as a value; watching it ties the coordinator, with its tokens
// and generations, to one session.
const NotifierProvider<ChatGroupMembershipRefreshCoordinator> chatGroupMembershipRefreshProvider(
    "chatGroupMembershipRefreshProvider", [](Ref &ref) {
        (void)ref.watch(sessionIdentityProvider);
        return std::make_shared<ChatGroupMembershipRefreshCoordinator>(ref.container());
    });

// Watches the identity for the same reason, so one user's summaries are not laid over another's
// profiles.
const NotifierProvider<ChatGroupMembershipProfileRefreshes> chatGroupMembershipProfileRefreshesProvider(
    "chatGroupMembershipProfileRefreshesProvider", [](Ref &ref) {
        (void)ref.watch(sessionIdentityProvider);
        return std::make_shared<ChatGroupMembershipProfileRefreshes>();
    });
