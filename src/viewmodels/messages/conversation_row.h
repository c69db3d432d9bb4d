#pragma once

#include "api/im/friend_summary.h"
#include "models/chat/chat_group_summary.h"
#include "models/im/im_conversation.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// Everything a chats list row is drawn from besides its conversation: the friend list by chat user id, the group
// profiles (the tab's map, the profiles set right after creating a group, and the per-group lookups that found a
// picture), the latest group names and pictures, and the user's remarks.
struct ConversationRowSources final {
    QHash<QString, FriendSummary> friendsByChatId; // trimmed chat user id
    QHash<QString, ChatGroupSummary> groupProfiles; // chat group id; refetched profiles already written over it
    QHash<QString, ChatGroupSummary> profileOverrides;
    QHash<QString, ChatGroupSummary> profileLookups; // only lookups that found a profile
    QHash<QString, QString> titleOverrides; // "local:" / "provider:" keys
    QHash<QString, QString> avatarOverrides; // same keys
    QHash<QString, QString> groupRemarks; // chat group id
    QHash<QString, QString> friendRemarks; // chat user id
};

// The resolved look of one conversation row.
struct ConversationRowContent final {
    ImConversation conversation;
    QString keyValue; // conversation.key.value(), made once
    QString title;
    QString searchTitle; // the name the search uses (a lookup profile does not count there)
    QString searchSecondName;
    // C2C
    QString imageUrl;
    std::optional<FriendSummary> friendSummary;
    // Group
    QString groupImageUrl;
    QList<ChatGroupAvatarMember> memberAvatars;
    QString fallbackImageUrl;
    std::optional<ChatGroupSummary> groupProfile; // the row's profile: input, else the override
    bool needsProfileLookup = false; // the row's profile has no picture, so the per-group lookup is watched
    // Set by the resolver each time it resolves the row anew: an equal revision is the same content.
    quint64 revision = 0;

    friend bool operator==(const ConversationRowContent &, const ConversationRowContent &) = default;
};

// A row, shared by the resolver, the chats tab's state and the list model: a conversation that did not change
// keeps the same row from one update to the next, so passing 10,000 rows on copies pointers only. A row made by
// the resolver is resolved from its sources the first time its look is asked for (drawn, searched, looked up);
// its conversation, key and revision are known without resolving. Rows are compared by identity.
class ConversationRow final {
public:
    ConversationRow() = default;
    // A row resolved already.
    ConversationRow(std::shared_ptr<const ConversationRowContent> resolved); // NOLINT(google-explicit-constructor)
    ConversationRow(std::shared_ptr<ConversationRowContent> resolved) // NOLINT(google-explicit-constructor)
        : ConversationRow(std::shared_ptr<const ConversationRowContent>(std::move(resolved)))
    {
    }
    // A row resolved from the sources when first asked for; the content carries this revision.
    [[nodiscard]] static ConversationRow deferred(
        const ImConversation &conversation, std::shared_ptr<const ConversationRowSources> sources, quint64 revision);

    [[nodiscard]] const ConversationRowContent &operator*() const { return content(); }
    [[nodiscard]] const ConversationRowContent *operator->() const { return &content(); }
    [[nodiscard]] const ConversationRowContent *get() const { return m_slot ? &content() : nullptr; }
    [[nodiscard]] explicit operator bool() const { return bool(m_slot); }

    // Without resolving the row.
    [[nodiscard]] const ImConversation &conversation() const;
    [[nodiscard]] const QString &keyValue() const;
    [[nodiscard]] quint64 revision() const;
    [[nodiscard]] bool isResolved() const;

    friend bool operator==(const ConversationRow &a, const ConversationRow &b) { return a.m_slot == b.m_slot; }

private:
    struct Slot;
    [[nodiscard]] const ConversationRowContent &content() const;

    std::shared_ptr<Slot> m_slot;
};

// One pointer: lists of rows move their elements with memmove.
Q_DECLARE_TYPEINFO(ConversationRow, Q_RELOCATABLE_TYPE);
