/*
 * Maps a fixed list of avatar ids to image files in the Qt resources and reads their bytes. The
 * list is the gate: read() checks an id against it before building a path.
 */
#include "stores/onboarding/onboarding_avatar_presets.h"

#include "utils/client_error.h"

#include <QFile>

namespace OnboardingAvatarPresets {

// The list is built on the first call and shared afterwards, so the returned reference stays valid
// for the rest of the program.
const QStringList &ids()
{
    static const QStringList kIds = {
        QStringLiteral("avatar_xianxia_01"),
        QStringLiteral("avatar_xianxia_02"),
        QStringLiteral("avatar_xianxia_03"),
        QStringLiteral("avatar_xianxia_04"),
        QStringLiteral("avatar_spirit_beast_01"),
        QStringLiteral("avatar_spirit_beast_02"),
        QStringLiteral("avatar_anime_fantasy_01"),
        QStringLiteral("avatar_anime_fantasy_02"),
        QStringLiteral("avatar_cyber_mecha_01"),
        QStringLiteral("avatar_cyber_mecha_02"),
        QStringLiteral("avatar_fantasy_creature_01"),
        QStringLiteral("avatar_fantasy_creature_02"),
    };
    return kIds;
}

bool contains(const QString &id)
{
    return ids().contains(id);
}

QString fileName(const QString &id)
{
    return id + QStringLiteral(".webp");
}

QString mimeType()
{
    return QStringLiteral("image/webp");
}

QByteArray read(const QString &id)
{
    if (!contains(id))
        throw ClientError::onboardingState(QStringLiteral("默认头像资源不存在，请重新选择头像"));
    // The leading ":/" makes QFile look in the compiled-in resources, so a listed id whose image
    // was not built in fails at open().
    QFile file(QStringLiteral(":/assets/images/avatar/") + fileName(id));
    if (!file.open(QIODevice::ReadOnly))
        throw ClientError::onboardingState(QStringLiteral("默认头像资源不存在，请重新选择头像"));
    return file.readAll();
}

} // namespace OnboardingAvatarPresets
