/*
 * Decodes the benefits summary, handing the nested appearance to its own decoder, which fails with
 * the same kind of error and the same text.
 */
#include "api/membership/membership_benefits.h"

#include "api/client/api_exception.h"

namespace {

[[noreturn]] void throwMembershipDataError()
{
    throw ApiException(ApiExceptionType::invalidResponse, QStringLiteral("会员数据暂时无法读取，请重试"));
}

bool benefitsBool(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_boolean())
        throwMembershipDataError();
    return found->get<bool>();
}

} // namespace

MembershipBenefits MembershipBenefits::decode(const Json &data)
{
    if (!data.is_object())
        throwMembershipDataError();
    MembershipBenefits benefits;
    // Both flags must be present as booleans, although only this one is kept.
    benefits.enabled = benefitsBool(data, "enabled");
    (void)benefitsBool(data, "sales_enabled");
    // Absent or null leaves the appearance empty, but a malformed one rejects the whole summary.
    const auto appearance = data.find("appearance");
    if (appearance != data.end() && !appearance->is_null())
        benefits.appearance = AppearanceSnapshot::decode(*appearance);
    return benefits;
}
