/*
 * Feeds a paged store with blocked users and takes them out again. The store fetches through a
 * loader that turns each repository page into untyped rows, and it is bound to the session
 * identity and the entity change bus. Unblocking does not touch the rows itself: it sends the
 * request, then publishes a change, which the store's change applier turns into the removal of the
 * matching row.
 */
#include "viewmodels/mine/blocked_users_view_model.h"

#include "api/mine/mine_account_repository.h"
#include "api/mine/mine_account_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "stores/paging/paged_store_binding.h"

#include <QUuid>

namespace {

PagedPage blockedUsersPage(const MineBlockedUsersPage &page)
{
    PagedPage erased;
    for (const MineBlockedUser &user : page.items)
        erased.items.append(PagedItem { user.blockedUserId, QVariant::fromValue(user) });
    // A page that says it has more but names no cursor ends the list.
    if (page.hasMore && page.nextCursor && !page.nextCursor->isEmpty())
        erased.nextCursor = page.nextCursor;
    return erased;
}

} // namespace

BlockedUsersViewModel::BlockedUsersViewModel(ProviderContainer &container)
    : ScreenStateHolder({}, [providers = &container] { return providers->read(sessionIdentityProvider); })
    , m_container(container)
    , m_repository(container.read(mineAccountRepositoryProvider))
{
    PagedStore::Options options;
    options.pageSize = kPageSize;
    const std::shared_ptr<MineAccountRepository> repository = m_repository;
    options.load = [repository](PageRequest request) -> QCoro::Task<PagedPage> {
        // The captures live in the closure, not in the coroutine frame; this copy keeps the
        // repository alive if the closure goes while the fetch is suspended.
        const auto source = repository;
        auto fetching = source->fetchBlockedUsers(request.cursor, request.cancelToken);
        const MineBlockedUsersPage page = co_await std::move(fetching);
        co_return blockedUsersPage(page);
    };
    options.applyChange = pagedChangeApplier<MineBlockedUser>([](const MineBlockedUser &user, const EntityChange &change) {
        // Only a change to unblocked removes a row; a payload of true adds nothing here, so a new
        // block needs reload().
        if (change.is(EntityChange::kUser, EntityChange::kBlocked) && change.id == user.blockedUserId
            && !change.payload.toBool())
            return PagedItemEdit<MineBlockedUser>::remove();
        return PagedItemEdit<MineBlockedUser>::keep();
    });
    m_store = std::make_shared<PagedStore>(std::move(options));
    bindPagedStore(*m_store, container.read(sessionIdentityProvider), container.read(entityChangeBusProvider).get());
}

BlockedUsersViewModel::~BlockedUsersViewModel() = default;

QString BlockedUsersViewModel::unblockMessage(const QString &displayName)
{
    return QStringLiteral("移出后 ") + displayName + QStringLiteral(" 可以再次与你建立好友关系。");
}

void BlockedUsersViewModel::showActionError(const QString &message)
{
    // The raised serial makes a repeated message a different state: the same text at serial 4 and
    // at 5 compares unequal.
    setState(BlockedUsersState { message, state().toastSerial + 1 });
}

QCoro::Task<void> BlockedUsersViewModel::reload()
{
    // Holds the store for the whole wait, even if the view model is destroyed meanwhile.
    const auto store = m_store;
    auto reloading = store->reloadFirstPageSettled();
    co_await std::move(reloading);
}

QCoro::Task<bool> BlockedUsersViewModel::unblock(MineBlockedUser user)
{
    bool removed = false;
    const QString id = user.blockedUserId;
    auto running = runKeyedAction(
        id,
        [this, &removed, id](ScreenAction &action) -> QCoro::Task<void> {
            auto request = m_repository->unblockUser(id, QUuid::createUuid().toString(QUuid::WithoutBraces));
            co_await action.wait(std::move(request));
            // Comes after the wait, so a request that throws publishes nothing and leaves removed
            // false.
            m_container.read(entityChangeBusProvider)->publish(EntityChange { EntityChange::kUser, id, EntityChange::kBlocked, false });
            removed = true;
        },
        QString::fromUtf16(kUnblockFailed));
    (void)co_await std::move(running);
    co_return removed;
}
