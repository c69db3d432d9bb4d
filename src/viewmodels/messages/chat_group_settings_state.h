#pragma once

#include "models/chat/chat_group_conversation_preference.h"
#include "models/chat/chat_group_detail.h"
#include "models/chat/chat_group_member.h"

#include <QList>
#include <QString>

#include <optional>

// The fields of a conversation preference change; the others stay as the server has them.
struct ChatGroupPreferenceChange final {
    std::optional<QString> conversationRemark;
    std::optional<bool> muteNotifications;
    std::optional<bool> pinned;
};

// Why the last load of the group settings failed, as far as the error view distinguishes it.
struct ChatGroupSettingsLoadError final {
    // HTTP 403 or 404: the group's state could not be confirmed.
    bool unconfirmed = false;
};

// What the settings page of one chat group draws. The derived predicates are false while no detail is loaded.
struct ChatGroupSettingsState final {
    std::optional<ChatGroupDetail> detail;
    std::optional<ChatGroupConversationPreference> preference;
    // In display order: owners, admins, then everyone else.
    QList<ChatGroupMember> members;
    bool showMemberNickname = true;
    bool loading = true;
    // A guarded action or a switch change runs: rows and switches wait.
    bool busy = false;
    std::optional<ChatGroupSettingsLoadError> loadError;
    // Set when the group or the membership is no longer active.
    std::optional<QString> unavailableMessage;
    // The access-end record of the group in the store the page follows: its dissolved flag.
    std::optional<bool> accessEndedDissolved;

    [[nodiscard]] bool isOwner() const;
    [[nodiscard]] bool isManager() const;
    [[nodiscard]] bool mayInvite() const;
    // Group and membership both active.
    [[nodiscard]] bool isActive() const;
    // The trimmed chat service group id, empty without a detail.
    [[nodiscard]] QString imGroupId() const;
    // The members of the preview grid: 7 beside the invite tile, else 8.
    [[nodiscard]] QList<ChatGroupMember> previewMembers() const;
    [[nodiscard]] std::optional<ChatGroupMember> firstOwner() const;
    [[nodiscard]] QList<ChatGroupMember> admins() const;
};

// Owners, then admins, then every other member (unknown roles included), each in the order met.
[[nodiscard]] QList<ChatGroupMember> chatGroupMembersForDisplay(const QList<ChatGroupMember> &members);

// Members by user id in the order met: a later record replaces an earlier one, which keeps its place.
[[nodiscard]] QList<ChatGroupMember> mergeChatGroupMembersById(const QList<ChatGroupMember> &members);

// The three first pages of a load merged by user id, in the order admin page, owner page, members page: a later
// record replaces an earlier one, which keeps its place; then put in display order.
[[nodiscard]] QList<ChatGroupMember> mergeChatGroupMemberPages(
    const QList<ChatGroupMember> &admins, const QList<ChatGroupMember> &owners, const QList<ChatGroupMember> &members);
