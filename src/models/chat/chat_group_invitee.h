#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// Where a person to invite was picked: among the user's friends, or among the members of a group the user manages.
enum class ChatGroupInvitationSourceType {
    friendOf,
    managedGroup,
};

// "friend" or "managed_group".
[[nodiscard]] QString chatGroupInvitationSourceWire(ChatGroupInvitationSourceType type);
// The untrimmed text form equal to a wire value; none otherwise.
[[nodiscard]] std::optional<ChatGroupInvitationSourceType> chatGroupInvitationSourceFromWire(const Json &value);

// A person to invite into a new or existing group.
struct ChatGroupInvitee final {
    qint64 userId = 0;
    ChatGroupInvitationSourceType sourceType = ChatGroupInvitationSourceType::friendOf;
    std::optional<qint64> sourceChatGroupId; // the managed group the person was picked from

    [[nodiscard]] static ChatGroupInvitee friendOf(qint64 userId);
    // None unless the value names a valid invitee (a friend without source group, or a managed-group pick with one).
    [[nodiscard]] static std::optional<ChatGroupInvitee> tryParse(const Json &value);

    [[nodiscard]] bool isValid() const;
    // "user_id", "source_type" and, for a managed-group pick, "source_chat_group_id", in this order.
    [[nodiscard]] Json toRequestJson() const;

    friend bool operator==(const ChatGroupInvitee &, const ChatGroupInvitee &) = default;
};

// The one normalisation of every invitee list: invalid invitees dropped, the first one of each user id kept.
[[nodiscard]] QList<ChatGroupInvitee> normalizeChatGroupInvitees(
    const QList<ChatGroupInvitee> &invitees, bool sortByUserId = false);
// The request forms of the invitees normalised and sorted by user id.
[[nodiscard]] Json chatGroupInviteesRequestJson(const QList<ChatGroupInvitee> &invitees);
