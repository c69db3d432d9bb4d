#pragma once

#include "api/membership/membership_public_projection.h"
#include "viewmodels/common/screen_state_holder.h"

class ProviderContainer;

// The public member decoration one user's views wear (frame, profile theme, badge): for the signed-in user the
// membership store's own copy while it lives, for others only a settled value (nothing while it is fetched
// again). Follows the user's decoration and the session for its lifetime.
class MembershipDecorationState final : public ScreenStateHolder<MembershipPublicProjection> {
    Q_OBJECT

public:
    // The container must outlive the holder.
    MembershipDecorationState(ProviderContainer &container, qint64 userId);
    ~MembershipDecorationState() override;

    [[nodiscard]] qint64 userId() const { return m_userId; }

protected:
    // Runs no action.
    void showActionError(const QString &message) override;

private:
    void refresh();

    ProviderContainer &m_container;
    const qint64 m_userId;
};
