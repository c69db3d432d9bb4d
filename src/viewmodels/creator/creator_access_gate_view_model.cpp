#include "viewmodels/creator/creator_access_gate_view_model.h"

#include "api/mine/mine_profile.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "models/user/qn_user.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_state.h"
#include "platform/session/session_store.h"
#include "providers/async_value.h"
#include "providers/provider_container.h"
#include "utils/text.h"
#include "viewmodels/mine/mine_view_model.h"

CreatorAccessGateViewModel::CreatorAccessGateViewModel(ProviderContainer &container)
    : ScreenStateHolder(
        CreatorAccess::Checking, [providers = &container] { return providers->read(sessionIdentityProvider); })
    , m_container(container)
{
    container.listen(this, sessionStoreProvider, [this](const auto &...) { recompute(); });
    container.listen(this, mineViewModelProvider, [this](const auto &...) { recompute(); });
    if (QNUserManager *users = container.read(qnUserManagerProvider))
        connect(users, &QNUserManager::changed, this, &CreatorAccessGateViewModel::recompute);
    recompute();
}

CreatorAccessGateViewModel::~CreatorAccessGateViewModel() = default;

CreatorAccess CreatorAccessGateViewModel::decide(
    const SessionState &session, const std::optional<QNUser> &cachedUser, const AsyncValue<MineProfile> &profile)
{
    const QString userId = Text::trim(session.userId.value_or(QString()));
    const bool hasUser = !userId.isEmpty();
    const bool cachedMatches = hasUser && cachedUser && cachedUser->id == userId;
    bool numeric = false;
    const qint64 numericId = userId.toLongLong(&numeric);
    const bool profileMatches = hasUser && numeric && profile.hasValue() && profile.value().id == numericId;
    if (profileMatches) {
        const MineProfile &own = profile.value();
        if (own.status == QStringLiteral("normal") && own.verified && own.creatorStatus == QStringLiteral("active")
            && own.creatorId)
            return CreatorAccess::Granted;
    }
    if (cachedMatches && cachedUser->isActiveCreator() && cachedUser->creatorId)
        return CreatorAccess::Granted;
    if (session.isAuthenticated() && !cachedMatches && !profileMatches && profile.isLoading())
        return CreatorAccess::Checking;
    return CreatorAccess::Refused;
}

void CreatorAccessGateViewModel::recompute()
{
    const SessionState session = m_container.read(sessionStoreProvider);
    QNUserManager *users = m_container.read(qnUserManagerProvider);
    const std::optional<QNUser> cached = users ? users->currentUser() : std::nullopt;
    setState(decide(session, cached, m_container.read(mineViewModelProvider)));
}
