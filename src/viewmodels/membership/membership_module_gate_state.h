#pragma once

#include "providers/async_value.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QString>

struct MembershipBenefits;
class ProviderContainer;

// One service entry of the closed module's page.
struct MembershipGateRow final {
    QString title;
    QString subtitle;
    QString path;

    friend bool operator==(const MembershipGateRow &, const MembershipGateRow &) = default;
};

struct MembershipModuleGateView final {
    bool showChild = false;
    // The service entries shown while the module is closed, in order.
    QList<MembershipGateRow> rows;

    friend bool operator==(const MembershipModuleGateView &, const MembershipModuleGateView &) = default;
};

// What the membership module gate shows: the guarded page while the module is open (or, where allowed, while the
// membership is active), otherwise the service entries that stay reachable. Follows the module switch and the
// benefits for as long as it lives.
class MembershipModuleGateState final : public ScreenStateHolder<MembershipModuleGateView> {
    Q_OBJECT

public:
    MembershipModuleGateState(ProviderContainer &container, bool allowActiveMember, QObject *parent = nullptr);
    ~MembershipModuleGateState() override;

    [[nodiscard]] static MembershipModuleGateView evaluate(
        bool moduleEnabled, const AsyncValue<MembershipBenefits> &benefits, bool allowActiveMember);

protected:
    // Runs no action.
    void showActionError(const QString &message) override;

private:
    void update();

    ProviderContainer &m_container;
    bool m_allowActiveMember;
};
