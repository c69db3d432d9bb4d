/*
 * Builds one member row from optional fields, turning absent texts into empty ones.
 */
#include "models/im/im_group_read_members.h"

ImGroupReadMember ImGroupReadMember::fromFields(const std::optional<QString> &faceUrl,
    const std::optional<QString> &nickName, const QString &userId, const std::optional<QString> &nameCard)
{
    QString displayName;
    for (const QString &candidate : { nickName.value_or(QString()), nameCard.value_or(QString()), userId }) {
        displayName = candidate.trimmed();
        if (!displayName.isEmpty())
            break;
    }
    // If all candidates are blank, displayName is empty; userId is passed on untrimmed.
    return { userId, displayName, faceUrl.value_or(QString()) };
}
