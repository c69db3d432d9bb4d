/*
 * Each read method hands a copy of the shared client to a free coroutine, which starts a GET with
 * the matching decoder and awaits the decoded value. The methods themselves are not coroutines, so
 * a running read never refers to the repository object.
 */
#include "api/membership/membership_module_repository.h"

#include "api/client/network_client.h"
#include "api/membership/membership_benefits.h"
#include "api/membership/membership_module_capabilities.h"

namespace {

// The reads hold the client themselves: a caller may drop the repository while one is under way.
QCoro::Task<MembershipModuleCapabilities> requestMembershipCapabilities(std::shared_ptr<NetworkClient> client)
{
    auto reading = client->get<MembershipModuleCapabilities>(
        QStringLiteral("/membership/module-capabilities"), &MembershipModuleCapabilities::decode);
    // An exception from the awaited read passes on to the caller, whereas data that breaks a
    // capability rule comes out as the all-off value.
    MembershipModuleCapabilities capabilities = co_await std::move(reading);
    co_return capabilities;
}

QCoro::Task<MembershipBenefits> requestMembershipBenefits(std::shared_ptr<NetworkClient> client)
{
    auto reading = client->get<MembershipBenefits>(QStringLiteral("/membership/benefits/v2"), &MembershipBenefits::decode);
    MembershipBenefits benefits = co_await std::move(reading);
    co_return benefits;
}

} // namespace

MembershipModuleRepository::MembershipModuleRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<MembershipModuleCapabilities> MembershipModuleRepository::fetchCapabilities() const
{
    return requestMembershipCapabilities(m_client);
}

QCoro::Task<MembershipBenefits> MembershipModuleRepository::fetchBenefits() const
{
    return requestMembershipBenefits(m_client);
}
