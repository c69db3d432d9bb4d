/*
 * Builds the account line in two layers: a pure function turns the user id, a loading flag and the
 * profile's values into text, and a provider feeds it from the session and the own profile. Both
 * sources are watched, so the label is worked out again when either changes.
 */
#include "viewmodels/membership/membership_account_label_provider.h"

#include "platform/session/session_providers.h"
#include "utils/text.h"
#include "viewmodels/mine/mine_view_model.h"

std::optional<QString> membershipAccountLabel(
    const std::optional<QString> &userId, bool profileLoading, const std::optional<qint64> &profileId, const QString &coboId)
{
    if (!userId || userId->isEmpty())
        return std::nullopt;
    if (profileLoading)
        return QStringLiteral("正在读取 CoBo 号…");
    // The profile's number is shown only when its id equals the session's user id: id 42 fits
    // "42", while a profile left from another account falls through to the unavailable text.
    const QString shown = profileId && QString::number(*profileId) == *userId ? Text::trim(coboId) : QString();
    if (shown.isEmpty())
        return QStringLiteral("CoBo 号暂不可用");
    return QStringLiteral("CoBo 号 ") + shown;
}

const Provider<std::optional<QString>> membershipAccountLabelProvider(
    "membershipAccountLabelProvider", [](Ref &ref) -> std::optional<QString> {
        const SessionIdentity identity = ref.watch(sessionIdentityProvider);
        // Leaving here keeps a signed-out session from watching the profile at all.
        if (!identity.userId || identity.userId->isEmpty())
            return std::nullopt;
        const AsyncValue<MineProfile> profile = ref.watch(mineViewModelProvider);
        const bool usable = !profile.isLoading() && !profile.hasError() && profile.maybeValue();
        return membershipAccountLabel(identity.userId, profile.isLoading(),
            usable ? std::optional<qint64>(profile.maybeValue()->id) : std::nullopt,
            usable ? profile.maybeValue()->coboId : QString());
    });
