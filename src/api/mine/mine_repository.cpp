/*
 * Supplies the failing default for creator applications, used by repositories that do not override
 * it.
 */
#include "api/mine/mine_repository.h"

#include "api/client/api_exception.h"

QCoro::Task<MineCreatorApplication> MineRepository::createCreatorApplication(QString, QStringList, QString, QStringList)
{
    throw ApiException(ApiExceptionType::unknown, QStringLiteral("操作失败，请稍后重试"));
    // Never reached, but it makes the function a coroutine, so the exception is delivered when the
    // task is awaited instead of escaping from the call itself.
    co_return {};
}
