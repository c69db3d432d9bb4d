/*
 * Supplies MineAccountRepository's own bodies for a set of account operations. Each ignores its
 * arguments, sends nothing and fails with the same general ApiException, so callers handle it like
 * any other failed operation.
 */
#include "api/mine/mine_account_repository.h"

#include "api/client/api_exception.h"
#include "api/mine/china_region_catalog.h"
#include "api/mine/mine_blocked_users_page.h"
#include "api/mine/mine_occupation_option.h"

namespace {

// Returns the exception instead of throwing it, so that the throw stays inside each coroutine.
ApiException mineAccountOperationMissing()
{
    return ApiException(ApiExceptionType::unknown, QStringLiteral("操作失败，请稍后重试"));
}

} // namespace

QCoro::Task<void> MineAccountRepository::changePassword(QString, QString)
{
    throw mineAccountOperationMissing();
    // Never reached, but its presence makes the function a coroutine: the exception is then stored
    // in the task and rethrown when awaited, not thrown from the call itself. The same holds for
    // the bodies below.
    co_return;
}

QCoro::Task<void> MineAccountRepository::cancelAccount(QString, QString, QString)
{
    throw mineAccountOperationMissing();
    co_return;
}

QCoro::Task<MineBlockedUsersPage> MineAccountRepository::fetchBlockedUsers(std::optional<QString>, CancelTokenPtr)
{
    throw mineAccountOperationMissing();
    // The empty braces need the complete result type, hence the includes of the page and option
    // headers.
    co_return {};
}

QCoro::Task<void> MineAccountRepository::unblockUser(QString, QString)
{
    throw mineAccountOperationMissing();
    co_return;
}

QCoro::Task<QList<MineOccupationOption>> MineAccountRepository::fetchOccupationOptions()
{
    throw mineAccountOperationMissing();
    co_return {};
}

QCoro::Task<ChinaRegionCatalog> MineAccountRepository::fetchChinaRegions()
{
    throw mineAccountOperationMissing();
    co_return {};
}

QCoro::Task<QString> MineAccountRepository::prepareImageAsset(QByteArray, QString, QString, QString)
{
    throw mineAccountOperationMissing();
    co_return {};
}

QCoro::Task<MineCreatorApplication> MineAccountRepository::fetchLatestCreatorApplication()
{
    throw mineAccountOperationMissing();
    co_return {};
}
