#pragma once

#include "api/im/friend_summary.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// One friend as the friends tab lists it: the record and the name shown for it (the remark, else the nickname).
struct FriendsTabEntry final {
    FriendSummary friendSummary;
    QString displayName;

    friend bool operator==(const FriendsTabEntry &, const FriendsTabEntry &) = default;
};

// One letter's section of the friends tab, its friends in name order.
struct FriendsTabSection final {
    QString letter;
    QList<FriendsTabEntry> entries;

    friend bool operator==(const FriendsTabSection &, const FriendsTabSection &) = default;
};

// How the friends tab groups, orders and filters the friend list. Remarks are keyed by the friend's chat user id.
namespace FriendsTabSections {

// The rail's letters: "A" to "Z", then "#".
[[nodiscard]] const QStringList &railLetters();
// The friend's section: the first letter of the sort key (the nickname's pinyin), else of the nickname, upper-cased;
// anything but A to Z gives "#".
[[nodiscard]] QString contactIndex(const FriendSummary &friendSummary);
// Letters in code-unit order, "#" last.
[[nodiscard]] QStringList sortedLetters(QStringList letters);
// By the trimmed lower-cased sort key, then the nickname as it is, then the user id.
[[nodiscard]] bool lessByName(const FriendSummary &a, const FriendSummary &b);
// The friends whose remark, nickname or sort key contains the trimmed query, ignoring case; all for a blank one.
[[nodiscard]] QList<FriendSummary> filter(
    const QList<FriendSummary> &friends, const QHash<QString, QString> &remarks, const QString &searchText);
// The sorted section letters of the friends.
[[nodiscard]] QStringList letters(const QList<FriendSummary> &friends);
[[nodiscard]] QList<FriendsTabSection> sections(
    const QList<FriendSummary> &friends, const QHash<QString, QString> &remarks);
// The first of the texts that is not blank, trimmed; empty when none is.
[[nodiscard]] QString firstNonEmpty(std::initializer_list<QString> texts);

} // namespace FriendsTabSections
