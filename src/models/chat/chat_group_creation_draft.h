#pragma once

#include "models/chat/chat_group_invitee.h"
#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// "open" or "approval"; every value but "open" reads as approval.
enum class ChatGroupJoinPolicy {
    open,
    approval,
};

[[nodiscard]] QString chatGroupJoinPolicyWire(ChatGroupJoinPolicy policy);
[[nodiscard]] ChatGroupJoinPolicy chatGroupJoinPolicyFromWire(const Json &value);

// The changes copyWith makes; none keeps a field, only the three flags clear.
struct ChatGroupCreationDraftChanges final {
    std::optional<QList<ChatGroupInvitee>> selectedInvitees;
    std::optional<QString> avatarAssetId;
    std::optional<QString> avatarUrl;
    bool clearAvatar = false;
    std::optional<QString> idempotencyKey;
    std::optional<QString> idempotencyPayloadSignature;
    bool clearIdempotency = false;
    std::optional<qint64> createdGroupId;
    std::optional<bool> clientCreateSdkInvoked;
    bool clearCreatedGroup = false;
};

// One user's resumable group creation: the people picked so far, the avatar, the creation request's key with the
// signature of the payload it was made for, and the created group once the request succeeded. Stored as JSON;
// stale after 24 hours.
struct ChatGroupCreationDraft final {
    static constexpr qint64 kMaxAgeMicros = 86'400'000'000;

    qint64 ownerUserId = 0;
    QList<ChatGroupInvitee> selectedInvitees; // normalised
    QString name;
    QString description;
    ChatGroupJoinPolicy joinPolicy = ChatGroupJoinPolicy::open;
    std::optional<QString> avatarAssetId;
    std::optional<QString> avatarUrl;
    Instant updatedAt;
    std::optional<QString> idempotencyKey;
    std::optional<QString> idempotencyPayloadSignature;
    std::optional<qint64> createdGroupId;
    std::optional<bool> clientCreateSdkInvoked; // the chat service creation may already have run

    [[nodiscard]] static ChatGroupCreationDraft empty(qint64 ownerUserId, Instant now);
    // Never fails: a stored draft without a readable time counts as written at the epoch (so it is stale).
    [[nodiscard]] static ChatGroupCreationDraft fromJson(const Json &object);
    [[nodiscard]] Json toJson() const;
    [[nodiscard]] ChatGroupCreationDraft copyWith(const ChatGroupCreationDraftChanges &changes, Instant now) const;

    [[nodiscard]] QList<qint64> selectedUserIds() const;
    // The compact JSON of exactly the body the creation request sends for this draft.
    [[nodiscard]] QString payloadSignature() const;
    // More than 24 hours after updatedAt; an updatedAt in the future is not expired.
    [[nodiscard]] bool isExpiredAt(Instant time) const;

    friend bool operator==(const ChatGroupCreationDraft &, const ChatGroupCreationDraft &) = default;
};

// The creation request's body: "avatar_asset_id" when non-blank (trimmed), then "initial_invitees".
[[nodiscard]] Json chatGroupCreationBody(const std::optional<QString> &avatarAssetId, const QList<ChatGroupInvitee> &invitees);
