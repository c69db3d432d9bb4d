/*
 * Builds the hint on how many friends can be picked, with a lower bound that never falls below 2.
 */
#include "viewmodels/messages/create_chat_group_policy_hint.h"

#include "models/chat/chat_group_creation_policy.h"
#include "stores/groups/chat_group_creation_draft_controller.h"

#include <algorithm>

qint64 createChatGroupLowerBound(const ChatGroupCreationPolicy &policy)
{
    // The creator takes one place: a minimum of 5 members gives 4, one of 2 still gives 2.
    return std::max<qint64>(2, policy.minMemberCount - 1);
}

QString createChatGroupPolicyHint(const ChatGroupCreationPolicy &policy)
{
    QString hint = QStringLiteral("选择 %1～%2 位好友创建腾讯 %3 群，回调确认后进入")
                       .arg(createChatGroupLowerBound(policy))
                       .arg(chatGroupInviteeLimit(policy))
                       .arg(policy.groupType);
    if (policy.isFallback)
        hint += QStringLiteral(" · 当前使用客户端默认策略");
    return hint;
}
