#pragma once

#include "platform/session/session_identity.h"
#include "providers/notifier_provider.h"
#include "providers/state_holder.h"
#include "services/chat/chat_group_membership_profile_refreshes.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <optional>

class ProviderContainer;
struct ChatGroupDetail;
struct ChatGroupSummary;

// The one announcement of a change of the user's membership of a group. The state is a change generation per
// platform group id (key 0: every group); a screen of group g reloads when generation(g) changes, and each bump is
// also published on the change bus. A refresh refetches the group's summary by its chat group id into the
// refreshed summaries, and asks the groups tab to reload. One coordinator per session identity; a newer refresh
// of a group, or markGroupChanged, makes a running one drop its result.
class ChatGroupMembershipRefreshCoordinator final : public StateHolder<QHash<qint64, qint64>> {
    Q_OBJECT

public:
    // The container must outlive the coordinator (it owns it).
    explicit ChatGroupMembershipRefreshCoordinator(ProviderContainer &container);
    ~ChatGroupMembershipRefreshCoordinator() override;

    // What a screen of the group watches: its own generation plus that of key 0.
    [[nodiscard]] static qint64 generation(const QHash<qint64, qint64> &state, qint64 chatGroupId);

    // Never fails; a failed lookup leaves the views on the profile map.
    [[nodiscard]] QCoro::Task<void> refreshAfterMembershipChange(ChatGroupDetail detail);
    // Also clears the account's group summary cache and every refreshed summary first. Never fails.
    [[nodiscard]] QCoro::Task<void> refreshAfterGovernanceChange(ChatGroupDetail detail);
    // A group id below 1 (or none) means every group.
    void markGroupChanged(std::optional<qint64> chatGroupId = std::nullopt);

private:
    [[nodiscard]] QCoro::Task<void> fallback(qint64 chatGroupId, QString imGroupId, ChatGroupDetail detail,
        SessionIdentity identity, quint64 token);
    [[nodiscard]] bool isCurrent(const SessionIdentity &identity, qint64 chatGroupId, quint64 token) const;
    void bump(qint64 chatGroupId);
    void requestGroupsTabRefresh();

    ProviderContainer *m_container;
    QHash<qint64, quint64> m_tokens;
};

// Valid for a detail and a chat group id: the same group, active, joined, with that chat group id.
[[nodiscard]] bool chatGroupSummaryMatchesDetail(
    const ChatGroupSummary &summary, const ChatGroupDetail &detail, const QString &imGroupId);

// Both start empty for every session identity and are invalidated by the sign-out.
extern const NotifierProvider<ChatGroupMembershipRefreshCoordinator> chatGroupMembershipRefreshProvider;
extern const NotifierProvider<ChatGroupMembershipProfileRefreshes> chatGroupMembershipProfileRefreshesProvider;
