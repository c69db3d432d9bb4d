#include "viewmodels/membership/membership_decoration_source.h"

#include "viewmodels/membership/membership_decoration_view_model.h"

MembershipDecorationSource::MembershipDecorationSource(ProviderContainer &container)
    : m_container(&container)
{
}

std::shared_ptr<MembershipDecorationViewModel> MembershipDecorationSource::forUser(qint64 userId) const
{
    return std::make_shared<MembershipDecorationViewModel>(*m_container, userId);
}
