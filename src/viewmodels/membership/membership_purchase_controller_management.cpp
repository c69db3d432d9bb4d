#include "viewmodels/membership/membership_purchase_controller.h"

#include "api/membership/membership_status.h"
#include "services/payment/purchase_channel.h"

#include <algorithm>

bool MembershipPurchaseController::canManage() const
{
    return m_signedIn && !busy() && m_platform == MembershipPlatform::ios && m_catalog && m_catalog->manageEnabled
        && m_coordinator->adapter().supportsManagement();
}

QCoro::Task<void> MembershipPurchaseController::manage()
{
    if (!current() || !canManage())
        co_return;
    QPointer<MembershipPurchaseController> self(this);
    const qint64 epoch = privateEpoch();
    m_actionMessage.reset();
    changed();
    co_await m_coordinator->manage();
    if (!self || !current() || !isCurrentPrivateEpoch(epoch))
        co_return;
    co_await refreshAfterTransaction();
}

bool MembershipPurchaseController::showAppleServiceEntries() const
{
    if (m_platform == MembershipPlatform::ios)
        return true;
    const std::shared_ptr<const MembershipStatus> status = membership();
    if (!status)
        return false;
    return status->appleSubscription.has_value()
        || std::any_of(status->sources.begin(), status->sources.end(),
            [](const MembershipSource &source) { return source.channel == u"apple_iap"; });
}
