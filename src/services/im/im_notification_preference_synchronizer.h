#pragma once

#include "models/im/im_conversation_key.h"
#include "models/im/im_enums.h"
#include "providers/ref.h"
#include "services/im/im_preference_sync_context.h"
#include "services/im/im_preference_sync_trigger.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class ImChatClient;
struct ImPreferenceSyncState;
struct ImPreferenceSyncPass;

// Brings the chat service in line with the server's notification and conversation preferences for the signed-in
// account: reads the push preference and every conversation preference page, offers each pin to the local pin
// store and writes it to the chat service where the service differs, and records every conversation's mute
// state. All work runs in one job queue, bound to the account, chat binding and session it started for, and
// publishes the keys still waiting (imNotificationPreferencePendingProvider).
//
// Lives on the UI thread. The chat client handed in must outlive the work started with it; the retry and
// friend timers reuse the client of the work that scheduled them while its context is still current.
class ImNotificationPreferenceSynchronizer final : public QObject {
    Q_OBJECT

public:
    explicit ImNotificationPreferenceSynchronizer(Ref ref, QObject *parent = nullptr);
    ~ImNotificationPreferenceSynchronizer() override;

    // Starts the latest full synchronisation of the current account, or joins the one running for the same
    // context (its continuation checks are then any of the callers' checks). shouldContinue is asked between
    // steps; when it answers false the sync ends with "通知偏好同步的账号上下文已变化". Fails when the sync fails.
    [[nodiscard]] QCoro::Task<void> syncLatest(ImChatClient &client,
        ImPreferenceSyncTrigger trigger = ImPreferenceSyncTrigger::Automatic,
        std::function<bool()> shouldContinue = {});

    // Offers a pin changed on a settings screen (with the server's new version) to the pin store and queues
    // its write to the chat service.
    [[nodiscard]] QCoro::Task<void> submitConversationPin(
        ImChatClient &client, ImConversationKey key, bool pinned, qint64 version);

    // Completes, never fails, once the latest chat-service write queued so far has settled; the connection
    // controller awaits it before it cleans the push binding and logs the chat account out.
    [[nodiscard]] QCoro::Task<void> lastSdkWrite() const;

    // Stops every timer; queued and running work stops at its next checkpoint and records nothing.
    void dispose();
    [[nodiscard]] bool isDisposed() const;

private:
    using Check = std::function<bool()>;
    using Job = std::function<QCoro::Task<void>()>;
    using PinStates = std::optional<QHash<QString, bool>>;

    // Context and checks.
    ImPreferenceSyncContext capture();
    [[nodiscard]] bool owns(const ImPreferenceSyncContext &context) const;
    [[nodiscard]] bool ownsIgnoringRevision(const ImPreferenceSyncContext &context) const;
    [[nodiscard]] bool eligible(const ImPreferenceSyncContext &context) const;
    [[nodiscard]] bool foregroundAndConnected() const;
    void requireCurrent(const ImPreferenceSyncContext &context, const Check &check) const;
    void markPending(const ImPreferenceSyncContext &context, const QString &key, bool pending);

    // The job queue.
    QCoro::Task<void> enqueue(ImPreferenceSyncContext context, ImChatClient *client, std::optional<QString> pendingKey,
        Job job, ImPreferenceSyncTrigger trigger);
    QCoro::Task<void> runJob(ImPreferenceSyncContext context, ImChatClient *client, std::optional<QString> pendingKey,
        Job job, ImPreferenceSyncTrigger trigger);
    void record(const QString &phase, std::optional<ImPreferenceSyncTrigger> trigger = std::nullopt,
        std::optional<qint64> code = std::nullopt, std::optional<qint64> retryAfterMs = std::nullopt);

    // The full sync and its conversation pass.
    QCoro::Task<void> fullSyncJob(ImPreferenceSyncContext context, ImChatClient *client, Check check);
    QCoro::Task<void> syncConversations(ImPreferenceSyncContext context, ImChatClient *client, Check check);
    QCoro::Task<void> readPages(ImPreferenceSyncContext context, ImChatClient *client, ImConversationKind kind,
        Check check, const PinStates &pinStates, ImPreferenceSyncPass &pass);
    QCoro::Task<void> replayPin(ImPreferenceSyncContext context, ImChatClient *client, ImConversationKey key,
        bool pinned, const PinStates &pinStates, Check check, qint64 version);
    QCoro::Task<void> applyPin(
        ImPreferenceSyncContext context, ImChatClient *client, ImConversationKey key, Check check);
    QCoro::Task<void> writeSdk(std::function<QCoro::Task<void>()> action);
    void scheduleRetry(const ImPreferenceSyncContext &context, ImChatClient *client);
    void cancelRetry();

    // Friend receive-option writes (nothing enters their queue while those writes are switched off).
    void settleFriends(const ImPreferenceSyncContext &context);
    void scheduleFriends(const ImPreferenceSyncContext &context, ImChatClient *client);
    void cancelFriendTimer();
    QCoro::Task<void> friendBatch(ImPreferenceSyncContext context, ImChatClient *client);
    QCoro::Task<void> applyFriend(ImPreferenceSyncContext context, ImChatClient *client, QString id);
    void recordRateLimit();

    Ref m_ref;
    std::unique_ptr<ImPreferenceSyncState> m_state;
};
