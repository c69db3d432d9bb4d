/*
 * Turns one group detail, plus a few flags of the page, into access answers, display texts and
 * buttons, without reading or changing other state. The access tests need an active group, an
 * active membership and a look at the trimmed chat id, and the sync label, the hint and the action
 * area build on the same tests. In most of these functions the order of the conditions carries the
 * meaning, since the first match returns.
 */
#include "viewmodels/messages/chat_group_detail_rules.h"

#include "models/chat/chat_group_detail.h"
#include "utils/text.h"

namespace ChatGroupDetailRules {
namespace {

bool groupAndMembershipActive(const ChatGroupDetail &detail)
{
    return detail.status == u"active" && detail.membershipStatus == u"active";
}

// A missing id and one made of blanks both come back empty, so callers need a single isEmpty()
// test.
QString trimmedChatId(const ChatGroupDetail &detail)
{
    return detail.providerGroupId ? Text::trim(*detail.providerGroupId) : QString();
}

} // namespace

bool hasChatAccess(const ChatGroupDetail &detail)
{
    return groupAndMembershipActive(detail) && detail.canEnterChat && !trimmedChatId(detail).isEmpty();
}

// With group and membership active, exactly one of this and hasChatAccess is true; otherwise both
// are false.
bool canCheckChat(const ChatGroupDetail &detail)
{
    return groupAndMembershipActive(detail) && !hasChatAccess(detail);
}

QString statusLabel(const QString &value)
{
    if (value == u"active")
        return QStringLiteral("正常");
    if (value == u"pending")
        return QStringLiteral("待审核");
    if (value == u"left")
        return QStringLiteral("已退出");
    if (value == u"removed")
        return QStringLiteral("已移出");
    if (value == u"disabled")
        return QStringLiteral("已停用");
    if (value == u"none")
        return QStringLiteral("未加入");
    return value;
}

QString roleLabel(const QString &role)
{
    if (role == u"owner")
        return QStringLiteral("群主");
    if (role == u"admin")
        return QStringLiteral("群管");
    if (role == u"member")
        return QStringLiteral("成员");
    // An unknown role is not shown raw, unlike an unknown status: it reads as not joined.
    return QStringLiteral("未加入");
}

QString joinPolicyLabel(const QString &policy)
{
    if (policy == u"open")
        return QStringLiteral("开放加入");
    if (policy == u"approval")
        return QStringLiteral("申请审核");
    return policy;
}

QString chatSyncLabel(const ChatGroupDetail &detail)
{
    const QString &sync = detail.syncStatus;
    // Must precede the synced label: an active member whose detail says "synced" but has no chat
    // id sees that the binding is not ready. "pending" and "failed" keep their own labels, which
    // already explain the missing id.
    if (groupAndMembershipActive(detail) && trimmedChatId(detail).isEmpty() && sync != u"pending" && sync != u"failed")
        return QStringLiteral("聊天绑定未就绪");
    if (sync == u"synced")
        return QStringLiteral("已同步");
    if (sync == u"pending")
        return QStringLiteral("同步中");
    if (sync == u"failed")
        return QStringLiteral("同步失败");
    return QStringLiteral("状态未知");
}

QString recoveryHint(const ChatGroupDetail &detail)
{
    if (detail.syncStatus == u"failed")
        return QStringLiteral("聊天同步失败，暂时无法进入聊天");
    // Tested before "pending", so a pending sync that already has a chat id gets the text about
    // unconfirmed access, not the one about waiting.
    if (!trimmedChatId(detail).isEmpty())
        return QStringLiteral("聊天访问状态未确认，请重新检查或反馈");
    if (detail.syncStatus == u"pending")
        return QStringLiteral("聊天同步尚未完成，请稍后重新检查");
    return QStringLiteral("聊天绑定未就绪，请重新检查或反馈");
}

QString membershipResultMessage(const QString &status, bool join)
{
    // Any status other than "pending", an empty one included, reads as joined; when leaving, any
    // status other than "canceled" reads as left.
    if (join)
        return status == u"pending" ? QStringLiteral("入群申请已提交") : QStringLiteral("已加入社群");
    return status == u"canceled" ? QStringLiteral("已撤回申请") : QStringLiteral("已退出社群");
}

ActionArea actionArea(const ChatGroupDetail &detail, bool inviteMode, bool busy, bool checking, bool checkDone)
{
    using Kind = ActionButton::Kind;
    ActionArea area;
    // Applies busy in one place, so a state below passes only its own reason for enabling a
    // button.
    const auto add = [&](Kind kind, QString label, bool filled, bool enabled, const char *key) {
        area.buttons.append(
            ActionButton { kind, std::move(label), filled, enabled && !busy, QString::fromLatin1(key) });
    };
    if (detail.status != u"active") {
        add(Kind::Disabled, QStringLiteral("社群已停用"), true, false, "chat_group_detail_disabled");
        return area;
    }
    if (hasChatAccess(detail)) {
        add(Kind::OpenChat, QStringLiteral("进入聊天"), true, true, "chat_group_detail_open_chat");
        // Someone who came by an invite is not offered to leave here, nor in the last state below.
        if (!inviteMode && detail.canCancelOrLeave())
            add(Kind::Leave, QStringLiteral("退出社群"), false, true, "chat_group_detail_leave");
        return area;
    }
    if (detail.membershipStatus == u"pending") {
        if (inviteMode)
            add(Kind::Disabled, QStringLiteral("申请审核中"), true, false, "chat_group_detail_pending");
        else
            add(Kind::Withdraw, QStringLiteral("撤回入群申请"), false, true, "chat_group_detail_withdraw");
        return area;
    }
    // Pending was handled above, so "left", "removed", "none" and unknown statuses all get the
    // join button, and canJoin() decides whether it can be pressed.
    if (detail.membershipStatus != u"active") {
        QString label = inviteMode             ? QStringLiteral("加入群聊")
            : detail.joinPolicy == u"approval" ? QStringLiteral("申请加入")
                                               : QStringLiteral("加入社群");
        add(Kind::Join, std::move(label), true, detail.canJoin(), "chat_group_detail_join");
        return area;
    }
    // Reached only with group and membership active but no chat access, the same condition as
    // canCheckChat. The flags checking and checkDone matter in this state alone.
    add(Kind::CheckChat, checking ? QStringLiteral("正在检查…") : QStringLiteral("重试进入聊天"), true, !checking,
        "chat_group_detail_check_chat");
    // The recovery block waits until a check has finished and hides again while another one runs.
    area.recovery = checkDone && !checking;
    if (!inviteMode && detail.canCancelOrLeave())
        add(Kind::Leave, QStringLiteral("退出社群"), false, true, "chat_group_detail_leave");
    return area;
}

} // namespace ChatGroupDetailRules
