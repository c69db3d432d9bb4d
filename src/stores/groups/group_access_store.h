#pragma once

#include "platform/session/session_identity.h"
#include "providers/broadcast.h"
#include "providers/state_holder.h"
#include "stores/groups/group_access_state.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class ChatGroupRepository;
class ImChatClient;
struct ChatGroupDetail;
template<typename T> class SingleFlight;

struct GroupAccessStoreDependencies final {
    // Its ImGroupAccessEnded events end access; may be null (no chat client in this build).
    std::shared_ptr<ImChatClient> chatClient;
    std::function<std::shared_ptr<ChatGroupRepository>()> repository;
    std::function<SessionIdentity()> sessionIdentity;
    // Drops what the local caches keep of a group whose access ended; may be empty.
    std::function<void(const QString &imGroupId)> forgetCachedGroup;
};

// Which group conversations the signed-in user can no longer open, by chat group id. Fed by the chat client's
// access-ended events, by screens, and by two checks against the group service; one store per session identity.
// Interleaving is detected, not locked: every wait re-checks the identity, confirm() acts only on the entry the
// caller saw, and the membership sync ends nothing when the store changed while it listed.
class GroupAccessStore final : public StateHolder<GroupAccessState> {
    Q_OBJECT

public:
    static constexpr int kSyncPageSize = 100;
    static constexpr int kSyncMaxPages = 100;

    explicit GroupAccessStore(GroupAccessStoreDependencies dependencies);
    ~GroupAccessStore() override;

    // A blank id does nothing; a dissolved mark is never downgraded.
    void end(const QString &imGroupId, bool dissolved);
    // Lifts `expected` when the detail shows an enterable active group with an active membership, or records the
    // end a detail shows. False (and nothing changed) when the store's entry is no longer `expected`.
    bool confirm(const ChatGroupDetail &detail, const GroupAccessEndRef &expected);
    // Asks the service again about the non-dissolved ended groups among the ids. Never fails.
    [[nodiscard]] QCoro::Task<void> reconcile(QStringList imGroupIds);
    // Ends access to the ids missing from a complete listing of the user's active groups. One run at a time: a
    // call during a run joins it. Never fails; ends nothing unless the listing completed.
    [[nodiscard]] QCoro::Task<void> synchronizeMemberships(QStringList imGroupIds);

    // Stops event handling; the provider calls it when the store is replaced.
    void dispose();
    [[nodiscard]] bool isDisposed() const { return m_disposed; }

private:
    [[nodiscard]] QCoro::Task<void> runSynchronization(QStringList imGroupIds);
    [[nodiscard]] bool isCurrent(const SessionIdentity &started) const;

    GroupAccessStoreDependencies m_dependencies;
    qint64 m_changeCounter = 1;
    bool m_disposed = false;
    BroadcastConnection m_events;
    std::unique_ptr<SingleFlight<void>> m_synchronization;
};
