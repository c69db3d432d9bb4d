/*
 * Decides between showing the guarded page and listing the service entries left when the module is
 * closed. Changes to the module switch or the benefits run update(), which passes both, with the
 * flag fixed at construction, to the static evaluate(). That function reads no providers, so its
 * result depends on its arguments alone.
 */
#include "viewmodels/membership/membership_module_gate_state.h"

#include "api/membership/membership_benefits.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/membership/membership_benefits_provider.h"
#include "stores/membership/membership_capabilities_providers.h"

MembershipModuleGateState::MembershipModuleGateState(
    ProviderContainer &container, bool allowActiveMember, QObject *parent)
    : ScreenStateHolder(
        MembershipModuleGateView {}, [&container] { return container.read(sessionIdentityProvider); },
        std::chrono::milliseconds(0), {}, parent)
    , m_container(container)
    , m_allowActiveMember(allowActiveMember)
{
    container.listen(this, membershipModuleEnabledProvider, [this](const auto &, const auto &) { update(); });
    container.listen(this, membershipBenefitsProvider, [this](const auto &, const auto &) { update(); });
    update();
}

MembershipModuleGateState::~MembershipModuleGateState() = default;

void MembershipModuleGateState::showActionError(const QString &) { }

MembershipModuleGateView MembershipModuleGateState::evaluate(
    bool moduleEnabled, const AsyncValue<MembershipBenefits> &benefits, bool allowActiveMember)
{
    // Known benefits: the last value, also while it reloads; none during the first load or after an error.
    const std::optional<MembershipBenefits> known = benefits.hasError() ? std::nullopt : benefits.maybeValue();
    // Missing benefits or a missing appearance part count as not active, so during the first load
    // or after an error only the module switch can open the page.
    const bool memberActive = known && known->appearance && known->appearance->memberActive;
    MembershipModuleGateView state;
    // With the module closed and an active member, allowActiveMember true shows the page with no
    // rows; false leaves the page hidden and lists at least six rows, the four below plus two for
    // members.
    state.showChild = moduleEnabled || (allowActiveMember && memberActive);
    if (state.showChild)
        return state;
    // These four do not depend on the benefits, so they are listed even when the benefits failed
    // to load.
    state.rows = {
        { QStringLiteral("核对原购买进度"), QStringLiteral("保留原操作和未知结果"),
            QStringLiteral("/membership/purchase-progress") },
        { QStringLiteral("订阅管理"), QStringLiteral("查看已有订阅的管理说明"),
            QStringLiteral("/membership/subscription") },
        { QStringLiteral("恢复购买"), QStringLiteral("核验原购买，能力未就绪时不可用"),
            QStringLiteral("/membership/restore") },
        { QStringLiteral("购买支持"), QStringLiteral("查询或补充已有购买问题"), QStringLiteral("/membership/help") },
    };
    if (memberActive) {
        state.rows.append({ QStringLiteral("头像装扮"), QStringLiteral("使用有效的已购权益"),
            QStringLiteral("/membership/appearance") });
        state.rows.append(
            { QStringLiteral("主页主题"), QStringLiteral("使用有效的已购权益"), QStringLiteral("/membership/themes") });
    }
    // Tested apart from memberActive: a known, enabled benefits value adds this row for an
    // inactive member too, giving five rows.
    if (known && known->enabled) {
        state.rows.append({ QStringLiteral("历史收藏分组"), QStringLiteral("保留查看与清理，权限以服务端为准"),
            QStringLiteral("/mine/bookmark-groups") });
    }
    return state;
}

void MembershipModuleGateState::update()
{
    setState(evaluate(m_container.read(membershipModuleEnabledProvider), m_container.read(membershipBenefitsProvider),
        m_allowActiveMember));
}
