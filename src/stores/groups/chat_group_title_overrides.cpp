/*
 * Spreads one fetched group detail over three override stores: the notice and avatar siblings,
 * then the names held here. A name is filed under prefixed keys, so a platform id and a chat group
 * id with the same digits cannot collide.
 */
#include "stores/groups/chat_group_title_overrides.h"

#include "models/chat/chat_group_detail.h"
#include "stores/groups/chat_group_avatar_overrides.h"
#include "stores/groups/chat_group_notice_overrides.h"
#include "utils/text.h"

ChatGroupTitleOverrides::ChatGroupTitleOverrides(Siblings siblings)
    : m_siblings(std::move(siblings))
{
}

QString ChatGroupTitleOverrides::localKey(qint64 chatGroupId)
{
    return QStringLiteral("local:") + QString::number(chatGroupId);
}

QString ChatGroupTitleOverrides::providerKey(const QString &imGroupId)
{
    return QStringLiteral("provider:") + Text::trim(imGroupId);
}

void ChatGroupTitleOverrides::cache(const ChatGroupDetail &detail)
{
    if (m_siblings.notices) {
        if (const std::shared_ptr<ChatGroupNoticeOverrides> notices = m_siblings.notices())
            notices->cache(detail);
    }
    if (m_siblings.avatars) {
        if (const std::shared_ptr<ChatGroupAvatarOverrides> avatars = m_siblings.avatars())
            avatars->cache(detail);
    }
    // The siblings are already written at this point, so a blank name skips only the title.
    const QString name = Text::trim(detail.name);
    if (name.isEmpty())
        return;
    // Both keys go into one copy and are published together: id 7 with " g1 " sets "local:7" and
    // "provider:g1".
    QHash<QString, QString> next = state();
    next.insert(localKey(detail.id), name);
    const QString providerGroupId = detail.providerGroupId ? Text::trim(*detail.providerGroupId) : QString();
    if (!providerGroupId.isEmpty())
        next.insert(providerKey(providerGroupId), name);
    setState(std::move(next));
}
