#pragma once

#include "models/im/im_conversation.h"
#include "models/im/im_conversation_key.h"
#include "models/im/im_event.h"
#include "providers/async_value.h"
#include "providers/broadcast.h"
#include "providers/ref.h"
#include "providers/state_holder.h"
#include "stores/groups/group_access_state.h"
#include "utils/instant.h"
#include "utils/json.h"
#include "viewmodels/messages/im_c2c_guard_synchronizer.h"
#include "viewmodels/messages/im_conversation_session_scope.h"
#include "viewmodels/messages/im_group_governance_refresher.h"
#include "viewmodels/messages/im_left_groups.h"
#include "viewmodels/messages/im_recalled_summaries.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ImChatClient;
struct ChatGroupDetail;
template<typename T> class SharedTask;

// The signed-in user's conversation list: every C2C and group conversation the chat service knows, minus ended
// groups, ended relationships and C2C messages at or before the peer's guard boundary, pinned first and newest
// first. It is also the one place that brings the C2C guard snapshot up to date, through its guard synchronizer.
// One controller per session identity and chat client (the provider builds a new one when either changes); every
// asynchronous step re-checks its scope after each wait and drops its result once the scope is no longer current.
class ImConversationsController final : public StateHolder<AsyncValue<QList<ImConversation>>> {
    Q_OBJECT

public:
    using List = QList<ImConversation>;
    // The last change of the list that an event made: `after` is `before` with the entries of `upserted` put in
    // (in place of the entries of their keys) and the keys of `removed` taken out, sorted again. The lists are the
    // published ones (shared, not copied), so a reader that kept the list it saw can tell with isSharedWith() whether
    // the change is the one from that list to this, and follow it without reading the whole list.
    struct ListChange final {
        List before;
        List after;
        List upserted;
        QList<ImConversationKey> removed;
    };
    using GuardSync = std::function<QCoro::Task<void>()>;

    static constexpr int kReadRetryDelayMs = 300;
    static constexpr int kGuardPageLimit = ImC2cGuardSynchronizer::kGuardPageLimit;
    static constexpr int kGuardPageBudget = ImC2cGuardSynchronizer::kGuardPageBudget;
    static constexpr int kCleanupPassesPerRecord = ImC2cGuardSynchronizer::kCleanupPassesPerRecord;
    static constexpr int kGovernancePolls = ImGroupGovernanceRefresher::kPolls;
    static constexpr int kGovernancePollDelayMs = ImGroupGovernanceRefresher::kPollDelayMs;

    // `ref` is the provider build that made the controller; the controller is disposed with it.
    ImConversationsController(Ref ref, std::shared_ptr<ImChatClient> client);
    ~ImConversationsController() override;

    // Subscribes to the chat client and starts the initial load; called once by the provider.
    void build();

    // Reloads the list; joins a running refresh of the same scope. Never fails (a failure becomes the state's
    // error, keeping the previous value).
    [[nodiscard]] QCoro::Task<void> refresh();
    // Re-filters the current list after local guard or group state changed; the order is kept.
    void refreshLocalState();
    // Deletes one conversation from the chat service's list and from this list; joined per key.
    [[nodiscard]] QCoro::Task<void> removeFromList(ImConversationKey key);

    // The joined guard sync of the current scope; fails when the sync fails.
    [[nodiscard]] QCoro::Task<void> synchronizeGuards(bool reconcile = false);
    // The user ended the chat on this device: hidden and counted as ended until the server confirms.
    void markC2cTerminatedLocally(const ImConversationKey &key);
    // Waits for the running guard sync, if any, ignoring its failure.
    [[nodiscard]] QCoro::Task<void> settlePendingGuardSync();
    // Waits for the running guard sync, then runs `sync` while the scope is current; never fails.
    [[nodiscard]] QCoro::Task<void> reconcileLocalTermination(GuardSync sync);

    // Leaves the group on the server and hides it; none when the scope changed meanwhile. Failures reach the caller.
    [[nodiscard]] QCoro::Task<std::optional<Json>> leaveGroup(ChatGroupDetail group);
    // Dissolves the group on the server and hides it for good; true when hidden in the scope the call started in.
    [[nodiscard]] QCoro::Task<bool> dissolveGroup(
        ChatGroupDetail group, QString confirmationToken, QString idempotencyKey);
    // Asks the group access store to check the groups of the current list. Never fails.
    [[nodiscard]] QCoro::Task<void> synchronizeGroupMemberships();

    [[nodiscard]] bool isDisposed() const { return m_disposed; }
    [[nodiscard]] const ListChange &lastChange() const { return m_lastChange; }

private:
    struct ScopedRun {
        ImConversationSessionScope scope;
        std::shared_ptr<SharedTask<void>> run;
    };

    // scope and load
    [[nodiscard]] ImConversationSessionScope currentScope() const;
    [[nodiscard]] bool isCurrent(const ImConversationSessionScope &scope) const;
    // The owner still exists and the scope is current: the check after every wait.
    [[nodiscard]] static bool stillCurrent(
        const QPointer<ImConversationsController> &self, const ImConversationSessionScope &scope);
    void resetScope(const ImConversationSessionScope &scope);
    [[nodiscard]] QCoro::Task<List> initialize(ImConversationSessionScope scope);
    [[nodiscard]] QCoro::Task<List> readConversations(ImConversationSessionScope scope);
    [[nodiscard]] QCoro::Task<List> load(ImConversationSessionScope scope);
    [[nodiscard]] QCoro::Task<void> ensureConnected();
    [[nodiscard]] List withoutLeftGroups(const List &list) const;
    [[nodiscard]] List withoutGuards(const List &list) const;
    // The guard synchronizer published: the list filters itself again.
    void guardsPublished();
    [[nodiscard]] std::optional<List> currentList() const;
    void setList(List list);
    // Replaces the list's value and keeps the state's kind (a running reload stays loading).
    void replaceValue(List list);
    // The same for a list that is the current one with `upserted` merged in and `removed` taken out.
    void replaceValue(List list, List upserted, QList<ImConversationKey> removed);
    // Clears a finished run from the slot that still holds it.
    using RunSlotClear = void (*)(ImConversationsController &, const std::shared_ptr<SharedTask<void>> &);
    void forgetWhenDone(std::shared_ptr<SharedTask<void>> run, RunSlotClear clear);

    // events and refresh
    void handleEvent(const ImEvent &event, const ImConversationSessionScope &scope);
    [[nodiscard]] QCoro::Task<void> runRefresh(ImConversationSessionScope scope);
    [[nodiscard]] QCoro::Task<void> resyncGuardsThenRefresh(ImConversationSessionScope scope);
    [[nodiscard]] QCoro::Task<void> reloadFriends();
    void protectRecalledConversation(const ImConversationKey &key, std::optional<Instant> sentAt);
    void refreshRelationshipForUnknownInboundC2c(const ImMessage &message, const ImConversationSessionScope &scope);
    [[nodiscard]] QCoro::Task<void> refreshInboundC2cRelationship(ImConversationSessionScope scope);
    [[nodiscard]] QCoro::Task<void> runRemoveFromList(ImConversationKey key, ImConversationSessionScope scope);

    [[nodiscard]] QCoro::Task<void> synchronizeC2cGuards(ImConversationSessionScope scope, bool reconcile = false);

    // groups left or ended
    void onGroupAccessChanged(const std::optional<GroupAccessState> &previous, const GroupAccessState &next);
    void hideEndedGroup(const ChatGroupDetail &group, const ImConversationSessionScope &scope, bool canRejoin = true);
    [[nodiscard]] QCoro::Task<void> cleanUpLeftGroup(
        QString key, ImLeftGroups::GroupRef leftGroup, ImConversationSessionScope scope);
    [[nodiscard]] QCoro::Task<void> removeEndedGroupFromSdk(
        QString groupId, GroupAccessEndRef end, ImConversationSessionScope scope);
    [[nodiscard]] QCoro::Task<void> restoreRejoinedGroups(List list, ImConversationSessionScope scope);
    [[nodiscard]] QCoro::Task<void> restoreRejoinedGroup(
        QString key, ImLeftGroups::GroupRef leftGroup, ImConversationSessionScope scope);

    Ref m_ref;
    std::shared_ptr<ImChatClient> m_client;
    std::optional<ImConversationSessionScope> m_scope;
    bool m_disposed = false;
    bool m_initializing = false;
    bool m_initialLoadFinished = false;
    BroadcastConnection m_eventSubscription;

    ImC2cGuardSynchronizer *m_guards = nullptr; // a child of the controller
    ImRecalledSummaries m_recalledSummaries;
    ImLeftGroups m_leftGroups;
    std::optional<ScopedRun> m_refreshInFlight;
    QHash<QString, std::shared_ptr<SharedTask<void>>> m_removalsInFlight;
    QHash<QString, std::shared_ptr<SharedTask<void>>> m_relationshipChecksInFlight;
    ImGroupGovernanceRefresher *m_governance = nullptr; // a child of the controller
    ListChange m_lastChange;
};
