// The purchase controller's subscription management: the platform's own page, where it is available, and whether
// the App Store's service entries belong on the screens.
#include "viewmodels/membership/membership_purchase_controller.h"

#include "viewmodels/membership/membership_purchase_controller_actions.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"

bool MembershipPurchaseController::canManage() const
{
    return m_availability->canManage();
}

QCoro::Task<void> MembershipPurchaseController::manage()
{
    return m_actions->manage();
}

bool MembershipPurchaseController::showAppleServiceEntries() const
{
    return m_availability->showAppleServiceEntries();
}
