/*
 * Rethrows the error to recover its type: three ApiException types get their own title, while a
 * null error, another type or a foreign exception falls through to the general one.
 */
#include "viewmodels/mine/mine_error_title.h"

#include "api/client/api_exception.h"

QString mineErrorTitle(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        switch (failure.type()) {
        case ApiExceptionType::connection:
            return QStringLiteral("网络似乎有些波动");
        case ApiExceptionType::timeout:
            return QStringLiteral("个人资料加载得有点慢");
        case ApiExceptionType::unauthorized:
            return QStringLiteral("登录状态已失效");
        default:
            break;
        }
    } catch (...) {
    }
    return QStringLiteral("个人资料暂时没有加载出来");
}
