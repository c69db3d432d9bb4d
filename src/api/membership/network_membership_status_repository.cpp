/*
 * Loads the membership status in two awaited steps: first the display environment, then the status
 * request for it. The reply passes a gate on three of its fields before MembershipStatus::decode
 * sees it, and a reply that fails the gate ends in the payment data error.
 */
#include "api/membership/network_membership_status_repository.h"

#include "api/client/network_client.h"
#include "api/membership/membership_display_environment.h"
#include "api/membership/membership_status.h"

namespace {

MembershipStatus decodeDisplayOnlyStatus(const Json &data, const QString &environment)
{
    if (!data.is_object())
        throwMembershipPaymentDataError();
    // Gives a pointer into data, or null for a missing key, so no copy is made and presence can be
    // tested first.
    const auto field = [&data](const char *key) -> const Json * {
        const auto found = data.find(key);
        return found == data.end() ? nullptr : &*found;
    };
    const Json *shown = field("display_environment");
    const Json *eligible = field("purchase_eligible");
    const Json *reason = field("purchase_reason");
    // Evaluated left to right, so each presence and type test guards the get after it.
    // purchase_eligible must be the boolean false; true, a missing field or the text "false" all
    // fail.
    const bool displayOnly = shown && shown->is_string() && QString::fromStdString(shown->get<std::string>()) == environment
        && eligible && eligible->is_boolean() && !eligible->get<bool>() && reason && reason->is_string()
        && reason->get<std::string>() == "display_only";
    if (!displayOnly)
        throwMembershipPaymentDataError();
    return MembershipStatus::decode(data, environment);
}

// Takes the shared pointer by value, so the client stays alive across the awaits even if the
// repository is destroyed meanwhile.
QCoro::Task<MembershipStatus> readMembershipStatus(std::shared_ptr<NetworkClient> client)
{
    auto environmentLoad = MembershipDisplayEnvironment::load(std::chrono::seconds(1));
    const QString answer = co_await std::move(environmentLoad);
    // Anything but exactly "sandbox", an empty answer included, counts as production.
    const QString environment = answer == u"sandbox" ? QStringLiteral("sandbox") : QStringLiteral("production");
    NetworkRequestArgs args;
    args.queryParameters = Json { { "environment", environment.toStdString() } };
    auto reading = client->get<MembershipStatus>(QStringLiteral("/me/membership-status"),
        [environment](const Json &data) { return decodeDisplayOnlyStatus(data, environment); }, std::move(args));
    MembershipStatus status = co_await std::move(reading);
    co_return status;
}

} // namespace

NetworkMembershipStatusRepository::NetworkMembershipStatusRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<MembershipStatus> NetworkMembershipStatusRepository::loadMembership()
{
    return readMembershipStatus(m_client);
}
