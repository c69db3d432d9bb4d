#pragma once

#include <QList>
#include <QString>

struct ChatGroupDetail;

// What the group detail screen reads off one detail: who may enter the chat, the labels of its status card and the
// buttons of its action area. Pure functions, shared by the detail page and its management lists.
namespace ChatGroupDetailRules {

// Group and membership active, the server lets the user in and the chat group id is there.
[[nodiscard]] bool hasChatAccess(const ChatGroupDetail &detail);
// Group and membership active but no chat access yet: the page checks again.
[[nodiscard]] bool canCheckChat(const ChatGroupDetail &detail);

// Group, membership and member statuses; an unknown value is shown unchanged.
[[nodiscard]] QString statusLabel(const QString &value);
[[nodiscard]] QString roleLabel(const QString &role);
[[nodiscard]] QString joinPolicyLabel(const QString &policy);
[[nodiscard]] QString chatSyncLabel(const ChatGroupDetail &detail);
// The first line of the recovery block when no check failed.
[[nodiscard]] QString recoveryHint(const ChatGroupDetail &detail);
// The toast after a membership change answered with this "membership_status".
[[nodiscard]] QString membershipResultMessage(const QString &status, bool join);

// One button of the action area.
struct ActionButton final {
    enum class Kind { Disabled, OpenChat, Leave, Withdraw, Join, CheckChat };

    Kind kind = Kind::Disabled;
    QString label;
    bool filled = true;
    bool enabled = false;
    // The object name tests and journeys find it by.
    QString key;

    friend bool operator==(const ActionButton &, const ActionButton &) = default;
};

// The action area of a detail: its buttons in order, and whether the recovery block shows (after the check button).
struct ActionArea final {
    QList<ActionButton> buttons;
    bool recovery = false;

    friend bool operator==(const ActionArea &, const ActionArea &) = default;
};

// The first state that matches decides; busy disables every button.
[[nodiscard]] ActionArea actionArea(
    const ChatGroupDetail &detail, bool inviteMode, bool busy, bool checking, bool checkDone);

} // namespace ChatGroupDetailRules
