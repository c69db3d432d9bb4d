#pragma once

#include "models/im/im_conversation.h"
#include "models/im/im_conversation_key.h"
#include "providers/ref.h"
#include "stores/messages/c2c_guard_snapshot.h"
#include "viewmodels/messages/im_conversation_session_scope.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class C2cGuardDiagnostics;
class ImChatClient;
template<typename T> class SharedTask;

// Brings the C2C guard snapshot of the signed-in user up to date for the conversation list: loads the stored
// snapshot (rebuilt from the first page when it cannot be read), pages through the server's guard events, saves
// and publishes the result (the guard snapshot, whether the sync is ready, the terminated peers), then cleans up
// the local history and list entries of ended chats record by record. One run per scope at a time: a second call
// joins it. It also holds the chats this device ended before the server confirmed them.
class ImC2cGuardSynchronizer final : public QObject {
    Q_OBJECT

public:
    using ScopeCheck = std::function<bool(const ImConversationSessionScope &scope)>;

    static constexpr int kGuardPageLimit = 100;
    static constexpr int kGuardPageBudget = 1000;
    static constexpr int kCleanupPassesPerRecord = 10;

    // ref is the list controller's provider build; isCurrent says whether a scope is still the controller's;
    // published runs after every publication (the list filters itself again). ref and the parent outlive this.
    ImC2cGuardSynchronizer(Ref &ref, std::shared_ptr<ImChatClient> client, ScopeCheck isCurrent,
        std::function<void()> published, QObject *parent);
    ~ImC2cGuardSynchronizer() override;

    // The joined sync of the scope; fails when the sync fails.
    [[nodiscard]] QCoro::Task<void> synchronize(ImConversationSessionScope scope, bool reconcile = false);
    // Waits for the running sync, if any, ignoring its failure.
    [[nodiscard]] QCoro::Task<void> settlePending();
    // The user ended the chat on this device: counted as ended until the server confirms (the caller checks scope).
    void markTerminatedLocally(const ImConversationKey &key);
    // A new scope: everything known belongs to the old one.
    void reset();

    [[nodiscard]] bool isSynchronized() const { return m_synchronized; }
    // Known as ended by the server's guard events.
    [[nodiscard]] bool isTerminatedPeer(const QString &peer) const;
    // The list without C2C conversations ended here or by the guards, or before the peer's guard boundary; none
    // at all until a sync of this scope completed. A later sync that fails leaves the guards it knew in force, so
    // the chats they allow stay listed; a store rebuilt from nothing knows no guards until its sync completes.
    [[nodiscard]] QList<ImConversation> withoutGuards(const QList<ImConversation> &list) const;
    // Whether the list shows the conversation: every group one, a C2C one only as withoutGuards() keeps it.
    [[nodiscard]] bool keeps(const ImConversation &conversation) const;

private:
    struct LocalTermination {
        qint64 guardCursor = 0;
        quint64 serial = 0; // tells a mark from a newer one of the same peer
    };

    // The owner still exists and the scope is current: the check after every wait.
    [[nodiscard]] static bool stillCurrent(
        const QPointer<ImC2cGuardSynchronizer> &self, const ImConversationSessionScope &scope);
    [[nodiscard]] QCoro::Task<void> run(ImConversationSessionScope scope, bool reconcile);
    [[nodiscard]] QCoro::Task<void> persist(ImConversationSessionScope scope, C2cGuardSnapshot snapshot);
    [[nodiscard]] bool cleanupPaused();
    [[nodiscard]] std::shared_ptr<C2cGuardDiagnostics> diagnostics() const;
    void publish(const C2cGuardSnapshot &snapshot, bool preserveLocalTermination = false);
    void forgetWhenDone(std::shared_ptr<SharedTask<void>> run);

    Ref &m_ref;
    std::shared_ptr<ImChatClient> m_client;
    ScopeCheck m_isCurrent;
    std::function<void()> m_published;
    C2cGuardSnapshot m_snapshot;
    bool m_synchronized = false; // the last sync completed
    bool m_guardsKnown = false; // a sync of this scope completed, and none started over from a damaged store since
    QSet<QString> m_terminatedPeers;
    QHash<QString, LocalTermination> m_localTerminations;
    quint64 m_markSerial = 0;
    std::optional<ImConversationSessionScope> m_inFlightScope;
    std::shared_ptr<SharedTask<void>> m_inFlight;
};
