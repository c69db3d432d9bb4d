#pragma once

#include "platform/session/session_identity.h"
#include "providers/broadcast.h"
#include "providers/notifier_provider.h"
#include "providers/ref.h"
#include "providers/state_holder.h"
#include "utils/instant.h"

#include <QPointer>
#include <QQueue>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ImChatClient;
class ImMessageSoundPlayer;
struct ImMessage;
enum class MessageAlertResult;

// Plays the in-app sound for a chat message received while the client is in the foreground, once per message,
// when the user's sound switch is on and quiet hours, the group switch and the conversation's mute allow it.
// True while active. A new session identity, player or chat client builds a new one, which forgets the messages
// heard and abandons every sound still waiting; a sound waiting in the same build is abandoned when the switch
// changes, the app leaves the foreground or the chat connection drops.
class ImMessageSoundCoordinator final : public StateHolder<bool> {
    Q_OBJECT

public:
    static constexpr int kMaxRecentMessages = 512;

    ImMessageSoundCoordinator(
        Ref ref, std::shared_ptr<ImMessageSoundPlayer> player, std::shared_ptr<ImChatClient> client);
    ~ImMessageSoundCoordinator() override;

private:
    void handleReceived(const ImMessage &message);
    // Whether this build and identity may still sound; records why not when a switch or state forbids it.
    [[nodiscard]] bool canPlay();
    [[nodiscard]] bool stillCurrent(qint64 epoch);
    void record(MessageAlertResult result, qint64 diagnosticsEpoch);
    void abandonPending();
    static QCoro::Task<void> play(QPointer<ImMessageSoundCoordinator> self, ImMessage message, qint64 epoch);

    Ref m_ref;
    std::shared_ptr<ImMessageSoundPlayer> m_player;
    std::shared_ptr<ImChatClient> m_client;
    SessionIdentity m_identity;
    BroadcastConnection m_events;
    QSet<QString> m_recentKeys;
    QQueue<QString> m_recentOrder;
    qint64 m_playEpoch = 0;
    std::optional<Instant> m_quietRetryAt;
    bool m_live = true;
};

// Kept alive by the root view for the whole run.
extern const NotifierProvider<ImMessageSoundCoordinator> imMessageSoundCoordinatorProvider;
