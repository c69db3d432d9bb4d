#include "chat/chat_ids.h"

namespace chatIds {

QString imUserId(qint64 userId)
{
    return QStringLiteral("u%1").arg(userId);
}

qint64 userIdOf(const QString &imUserId)
{
    if (!imUserId.startsWith(QLatin1Char('u')))
        return 0;
    bool ok = false;
    const qint64 id = imUserId.mid(1).toLongLong(&ok);
    // Only the one spelling names the user ("u010001" or "u+1" would be a second account of the same person).
    return ok && id > 0 && chatIds::imUserId(id) == imUserId ? id : 0;
}

QString imGroupId(qint64 chatGroupId)
{
    return QStringLiteral("@TGS#%1").arg(chatGroupId);
}

} // namespace chatIds
