#pragma once

#include "api/im/friend_summary.h"

#include <QList>

#include <functional>
#include <QString>

struct ChatGroupCreationDraft;
struct ChatGroupCreationPolicy;

// One row of the create-group friend list: a letter heading, or a friend with its check box.
struct ChatGroupFriendRow final {
    enum class Kind { header, person };
    Kind kind = Kind::person;
    QString letter; // headings
    FriendSummary person;
    QString name; // the name to show
    bool checked = false;
    bool fromManagedGroup = false; // picked through a managed group

    friend bool operator==(const ChatGroupFriendRow &, const ChatGroupFriendRow &) = default;
};

// The index letter of a friend: the sort key's first character, else the nickname's, when it is A to Z; "#"
// otherwise.
[[nodiscard]] QString chatGroupFriendLetter(const FriendSummary &person);

// The loaded friends the search keeps (not the owner, ids of 1 and up), in letter sections ("#" last), each
// section ordered by sort key, nickname and id. displayName names a friend (the nickname when not given); the
// search matches it as well.
[[nodiscard]] QList<ChatGroupFriendRow> createChatGroupFriendRows(const QList<FriendSummary> &friends,
    const ChatGroupCreationDraft &draft, const QString &searchText,
    const std::function<QString(const FriendSummary &)> &displayName = {});

// "选择 2～99 位好友创建腾讯 Public 群，回调确认后进入", with the fallback note.
[[nodiscard]] QString createChatGroupPolicyHint(const ChatGroupCreationPolicy &policy);
[[nodiscard]] qint64 createChatGroupLowerBound(const ChatGroupCreationPolicy &policy);
