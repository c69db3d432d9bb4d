/*
 * Builds the Chinese sentence shown for a capture or management notice from the notice's type text
 * and the names of the people involved.
 */
#include "models/im/im_group_notices.h"

#include <QStringList>

QString ImGroupCaptureNotice::label(const std::optional<QString> &displayName) const
{
    // Only an absent displayName falls back; one that is present but empty is used as it is.
    const QString name = displayName.value_or(actorDisplayName);
    if (captureType == QLatin1String("screenshot") || captureType == QLatin1String("screenshot_possible"))
        return name + QStringLiteral(" 正在截屏");
    return name + QStringLiteral(" 正在录屏中");
}

QString ImGroupManagementNotice::label(const NameOf &nameOf) const
{
    // nameOf must hold a callable, since calling an empty std::function throws.
    const QString actorName = nameOf(actor.imUserId, actor.nickname);
    QStringList targetNames;
    targetNames.reserve(targets.size());
    for (const ImGroupNoticePerson &target : targets)
        targetNames.append(nameOf(target.imUserId, target.nickname));
    const QString joined = targetNames.join(QStringLiteral("、"));
    if (kind == QLatin1String("admin"))
        return actorName + QStringLiteral("将") + joined + QStringLiteral("设为管理员");
    if (kind == QLatin1String("member"))
        return actorName + QStringLiteral("取消了") + joined + QStringLiteral("的管理员身份");
    // Any kind other than the two above reads as an ownership transfer.
    return actorName + QStringLiteral("将群主转让给了") + joined;
}
