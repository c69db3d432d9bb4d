/*
 * Makes a separate decoration holder on each call, over a container it only borrows, so asking
 * twice for one user gives two holders.
 */
#include "viewmodels/membership/membership_decoration_source.h"

#include "viewmodels/membership/membership_decoration_state.h"

MembershipDecorationSource::MembershipDecorationSource(ProviderContainer &container)
    : m_container(&container)
{
}

std::shared_ptr<MembershipDecorationState> MembershipDecorationSource::forUser(qint64 userId) const
{
    return std::make_shared<MembershipDecorationState>(*m_container, userId);
}
