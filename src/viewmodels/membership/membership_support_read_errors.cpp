/*
 * Turns the failure of a support read or send into the single line of text its screen shows,
 * testing for a denial before any code or status.
 */
#include "viewmodels/membership/membership_support_read_errors.h"

#include "api/client/api_exception.h"
#include "api/membership/membership_access_denial.h"

bool membershipSupportDenied(const std::exception_ptr &error)
{
    return isMembershipAccessDenial(error);
}

QString membershipSupportErrorText(const std::exception_ptr &error)
{
    if (membershipSupportDenied(error))
        return QStringLiteral("当前无法访问这条购买支持记录，请重新确认身份");
    try {
        // Rethrowing a null exception_ptr is undefined, so null skips ahead to the general text.
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        if (failure.code() == 50304)
            return QStringLiteral("购买支持暂未开放，问题尚未发送");
        if (failure.statusCode() == 409)
            return QStringLiteral("支持记录已更新，请查看当前状态后再提交");
    } catch (...) {
    }
    return QStringLiteral("同步失败，请重试；已输入的说明仍保留");
}
