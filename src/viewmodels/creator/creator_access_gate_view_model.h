#pragma once

#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <optional>

class ProviderContainer;
struct MineProfile;
struct QNUser;
struct SessionState;
template<class T> class AsyncValue;

// What a creator-only screen shows.
enum class CreatorAccess {
    Granted, // the screen itself
    Checking, // a spinner while the own profile loads and nothing proves either way
    Refused, // "当前账号不是有效UP主"
};

// Decides whether the signed-in user's creator identity is in force, from the session, the cached current user
// and the own profile, and decides again whenever any of them changes. The loaded profile of the session's user
// decides first; the cached record of that user is the fallback. The gate runs no actions of its own.
class CreatorAccessGateViewModel final : public ScreenStateHolder<CreatorAccess> {
    Q_OBJECT

public:
    // The container must outlive the holder.
    explicit CreatorAccessGateViewModel(ProviderContainer &container);
    ~CreatorAccessGateViewModel() override;

    [[nodiscard]] static CreatorAccess decide(
        const SessionState &session, const std::optional<QNUser> &cachedUser, const AsyncValue<MineProfile> &profile);

protected:
    void showActionError(const QString &) override { }

private:
    void recompute();

    ProviderContainer &m_container;
};
