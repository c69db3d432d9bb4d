#pragma once

#include "models/chat/chat_group_creation_draft.h"
#include "providers/async_value.h"
#include "providers/state_holder.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ChatGroupCreationDraftPersistence;
class Clock;
class SerialQueue;
struct ChatGroupCreationPolicy;

// The outcome of adding or removing one person.
enum class ChatGroupSelectionResult {
    changed,
    unavailable,
    invalidInvitee,
    locked,
    limitReached,
};

// How many people one draft may hold under a policy: the per-command maximum (100 without one) or the largest
// group less its owner, whichever is smaller.
[[nodiscard]] qint64 chatGroupInviteeLimit(const ChatGroupCreationPolicy &policy);

// The signed-in user's create-group draft. Every change is published at once and then saved through one chain of
// writes shared with the sign-out, so the stored draft always ends as the last change (or as its removal).
// Once a group id is recorded, the selection and the avatar no longer change: one draft never makes two groups.
class ChatGroupCreationDraftController final : public StateHolder<AsyncValue<ChatGroupCreationDraft>> {
    Q_OBJECT

public:
    static inline const QString kNoUserMessage = QStringLiteral("当前用户信息尚未恢复");

    struct Setup {
        std::shared_ptr<ChatGroupCreationDraftPersistence> persistence;
        std::shared_ptr<SerialQueue> writes;
        Clock *clock = nullptr;
        std::optional<qint64> ownerUserId; // none: the current user is not known yet
        bool canCreate = false;
    };

    explicit ChatGroupCreationDraftController(Setup setup);
    ~ChatGroupCreationDraftController() override;

    [[nodiscard]] QCoro::Task<ChatGroupSelectionResult> toggleInviteeWithResult(
        ChatGroupInvitee invitee, ChatGroupCreationPolicy policy);
    // Ignored above the limit or once a group id is recorded.
    [[nodiscard]] QCoro::Task<void> replaceInvitees(QList<ChatGroupInvitee> invitees, ChatGroupCreationPolicy policy);
    // A blank asset id removes the avatar; a new URL of the same asset keeps the request key.
    [[nodiscard]] QCoro::Task<void> updateAvatar(
        std::optional<QString> assetId = std::nullopt, std::optional<QString> url = std::nullopt);
    // The draft to send, carrying a key for its present payload (the same key while the payload is unchanged).
    [[nodiscard]] QCoro::Task<std::optional<ChatGroupCreationDraft>> prepareSubmission();
    [[nodiscard]] QCoro::Task<void> markCreated(qint64 groupId);
    // True when this call set the marker: only then may the chat service be asked to create the group.
    [[nodiscard]] QCoro::Task<bool> markSdkCreateInvoked(qint64 groupId);
    // True when this call cleared the marker (the chat service certainly created nothing).
    [[nodiscard]] QCoro::Task<bool> markSdkCreateDefinitelyNotCreated(qint64 groupId);
    // Removes the stored draft, after every save queued before, then publishes an empty one.
    [[nodiscard]] QCoro::Task<void> clear();

    // Completes once the first load has ended; never fails.
    [[nodiscard]] QCoro::Task<void> loaded();

private:
    [[nodiscard]] std::optional<ChatGroupCreationDraft> current() const;
    [[nodiscard]] Instant now() const;
    // Publishes the draft and queues its save; the save's failure reaches the caller.
    [[nodiscard]] QCoro::Task<void> apply(ChatGroupCreationDraft draft);
    void startLoad(qint64 ownerId, bool canCreate);

    std::shared_ptr<ChatGroupCreationDraftPersistence> m_persistence;
    std::shared_ptr<SerialQueue> m_writes;
    Clock *m_clock;
};
