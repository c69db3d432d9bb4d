/*
 * Feeds a list of chat groups for one scope and lets the user join a group from it. collection()
 * lazily builds a PagedCollection whose callbacks fetch pages, read the cached first page and
 * write it back; rows are then overlaid with refreshed summaries and remarks when they are shown.
 * Everything is tied to the stored session identity: syncSessionIdentity() has to run after an
 * account change, as it drops the old collection so that the next collection() call builds one for
 * the new account. All outside access goes through the Dependencies functions, which
 * fromContainer() fills from the providers.
 */
#include "viewmodels/messages/chat_group_collection_view_model.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_state.h"
#include "platform/session/session_store.h"
#include "platform/session/session_termination_barrier.h"
#include "providers/provider_container.h"
#include "services/chat/chat_group_membership_refresh_coordinator.h"
#include "stores/groups/chat_group_conversation_remarks.h"
#include "stores/groups/group_override_providers.h"
#include "stores/groups/group_summary_cache.h"
#include "stores/groups/group_summary_cache_providers.h"
#include "stores/navigation/primary_tab_refresh.h"
#include "stores/navigation/primary_tab_refresh_providers.h"
#include "stores/paging/paged_collection.h"
#include "utils/json_read.h"
#include "utils/sets.h"
#include "utils/text.h"

#include <QPointer>

namespace {

// Remarks only decorate the rows, so a failed refresh of them is dropped without a message.
void chatGroupCollectionIgnore(std::exception_ptr) {}

PagedPage chatGroupCollectionPage(const CursorPage<ChatGroupSummary> &page)
{
    PagedPage erased;
    erased.items.reserve(page.items.size());
    for (const ChatGroupSummary &group : page.items)
        erased.items.append(PagedItem { QString::number(group.id), QVariant::fromValue(group) });
    // A cursor is handed on only when the server also says there is more: hasMore false with
    // cursor "abc" ends the list, and so does hasMore true with an empty cursor.
    if (page.hasMore && page.nextCursor && !page.nextCursor->isEmpty())
        erased.nextCursor = page.nextCursor;
    return erased;
}

QList<ChatGroupSummary> chatGroupCollectionItems(const PagedPage &page)
{
    QList<ChatGroupSummary> items;
    for (const PagedItem &item : page.items) {
        // Items are type-erased, so one holding another type is skipped instead of turning into a
        // default-made summary.
        if (item.value.metaType() == QMetaType::fromType<ChatGroupSummary>())
            items.append(item.value.value<ChatGroupSummary>());
    }
    return items;
}

} // namespace

// The base class is initialised first and gets its own copy of the identity function; dependencies
// is moved from only afterwards, in the member initialiser.
ChatGroupCollectionViewModel::ChatGroupCollectionViewModel(
    ChatGroupCollectionScope scope, Dependencies dependencies, QObject *parent)
    : ScreenStateHolder<ChatGroupCollectionState>(
        ChatGroupCollectionState {}, dependencies.sessionIdentity, ActionGuard::kDefaultInterval, {}, parent)
    , m_scope(scope)
    , m_dependencies(std::move(dependencies))
{
    // Without an identity function m_identity keeps its default value, the same value
    // syncSessionIdentity() falls back to, so no change is ever seen.
    if (m_dependencies.sessionIdentity)
        m_identity = m_dependencies.sessionIdentity();
    if (m_dependencies.authenticated && m_dependencies.authenticated() && m_dependencies.refreshRemarks)
        fireAndForget(m_dependencies.refreshRemarks(), chatGroupCollectionIgnore);
}

ChatGroupCollectionViewModel::~ChatGroupCollectionViewModel() = default;

// The functions hold a plain pointer to the container, which must therefore outlive the view
// model. Each reads its provider at the time of the call, so a changed session or a new override
// is seen without rebuilding the dependencies.
ChatGroupCollectionViewModel::Dependencies ChatGroupCollectionViewModel::fromContainer(ProviderContainer &container)
{
    ProviderContainer *providers = &container;
    Dependencies d;
    d.repository = [providers] { return providers->read(chatGroupRepositoryProvider); };
    d.cache = [providers] { return providers->read(groupSummaryCacheProvider); };
    d.sessionIdentity = [providers] { return providers->read(sessionIdentityProvider); };
    d.authenticated = [providers] { return providers->read(sessionStoreProvider).isAuthenticated(); };
    d.terminationRaised = [providers] { return providers->read(sessionTerminationBarrierProvider); };
    d.refreshes = [providers] { return providers->read(chatGroupMembershipProfileRefreshesProvider); };
    d.removeRefresh = [providers](const QString &imGroupId, const ChatGroupSummary &expected) {
        if (const auto store = providers->read(chatGroupMembershipProfileRefreshesProvider.notifier()))
            store->remove(imGroupId, expected);
    };
    d.remarks = [providers] { return providers->read(chatGroupConversationRemarksProvider); };
    d.refreshRemarks = [providers]() -> QCoro::Task<void> {
        const std::shared_ptr<ChatGroupConversationRemarks> remarks
            = providers->read(chatGroupConversationRemarksProvider.notifier());
        if (remarks)
            co_await remarks->refresh();
    };
    d.requestGroupsTabRefresh = [providers] {
        if (const std::shared_ptr<PrimaryTabRefresh> refresh = providers->read(primaryTabRefreshProvider))
            refresh->requestRefresh(PrimaryTabRefresh::groups);
    };
    return d;
}

// The name is also the key under which the first page is cached, so changing one of these texts
// orphans the lists stored under it.
QString ChatGroupCollectionViewModel::scopeName(ChatGroupCollectionScope scope)
{
    switch (scope) {
    case ChatGroupCollectionScope::managed:
        return QStringLiteral("managed");
    case ChatGroupCollectionScope::recommended:
        return QStringLiteral("recommended");
    case ChatGroupCollectionScope::joined:
        break;
    }
    return QStringLiteral("joined");
}

// Gives the trimmed provider id, or an empty string when there is none. Refreshed summaries and
// remarks are both looked up by this key, so every lookup has to go through here.
QString ChatGroupCollectionViewModel::imGroupIdOf(const ChatGroupSummary &summary)
{
    return summary.providerGroupId ? Text::trim(*summary.providerGroupId) : QString();
}

// The collection is started once, right after it is made; later calls return the same one until
// syncSessionIdentity() resets it.
std::shared_ptr<PagedCollection> ChatGroupCollectionViewModel::collection()
{
    if (!m_collection) {
        m_collection = makeCollection();
        m_collection->start();
    }
    return m_collection;
}

// Returns true when the identity changed. The new identity is stored before the old collection is
// dropped, and collectionReplaced comes last, so a listener that calls collection() from the
// signal gets one built for the new account.
bool ChatGroupCollectionViewModel::syncSessionIdentity()
{
    const SessionIdentity now = m_dependencies.sessionIdentity ? m_dependencies.sessionIdentity() : SessionIdentity {};
    if (now == m_identity)
        return false;
    m_identity = now;
    // A new key: the old collection's late results are dropped with it, and the joins of the earlier account end
    // unseen.
    m_collection.reset();
    if (!state().joining.isEmpty()) {
        setState(ChatGroupCollectionState {});
        Q_EMIT joiningChanged();
    }
    if (m_dependencies.authenticated && m_dependencies.authenticated() && m_dependencies.refreshRemarks)
        fireAndForget(m_dependencies.refreshRemarks(), chatGroupCollectionIgnore);
    Q_EMIT collectionReplaced();
    return true;
}

// Cached lists are stored per user, so reading or writing needs a non-empty user id, a signed-in
// session that is still the one the collection was built for, and no sign-out in progress. The
// callers dereference builtFor.userId on the strength of the first check.
bool ChatGroupCollectionViewModel::canCache(const SessionIdentity &builtFor) const
{
    if (!builtFor.userId || builtFor.userId->isEmpty())
        return false;
    if (!m_dependencies.authenticated || !m_dependencies.authenticated())
        return false;
    if (!m_dependencies.sessionIdentity || m_dependencies.sessionIdentity() != builtFor)
        return false;
    return !(m_dependencies.terminationRaised && m_dependencies.terminationRaised());
}

std::shared_ptr<PagedCollection> ChatGroupCollectionViewModel::makeCollection()
{
    const QPointer<ChatGroupCollectionViewModel> self(this);
    // The identity is captured by value: m_identity may move on to another account while a page of
    // this collection is still loading.
    const SessionIdentity builtFor = m_identity;
    const QString scope = scopeName(m_scope);
    PagedCollection::Options options;
    if (recommended()) {
        options.loadPage = [self](std::optional<QString> cursor) -> QCoro::Task<PagedPage> {
            // Throwing makes the load fail; an empty page would look like a list that really has
            // no groups.
            if (!self)
                throw std::runtime_error("collection closed");
            // The local shared pointer keeps the repository alive across the await, even when the
            // view model goes away.
            const std::shared_ptr<ChatGroupRepository> repository = self->m_dependencies.repository();
            const CursorPage<ChatGroupSummary> page = co_await repository->fetchRecommendations(cursor, kPageLimit);
            co_return chatGroupCollectionPage(page);
        };
    } else {
        options.loadPage = [self](std::optional<QString> cursor) -> QCoro::Task<PagedPage> {
            if (!self)
                throw std::runtime_error("collection closed");
            const CursorPage<ChatGroupSummary> page = co_await self->fetchActiveGroups(cursor);
            co_return chatGroupCollectionPage(page);
        };
    }
    options.readCache = [self, builtFor, scope]() -> QCoro::Task<std::optional<PagedPage>> {
        if (!self || !self->canCache(builtFor) || !self->m_dependencies.cache)
            co_return std::nullopt;
        const std::shared_ptr<GroupSummaryCache> cache = self->m_dependencies.cache();
        if (!cache)
            co_return std::nullopt;
        const std::optional<QList<ChatGroupSummary>> cached = co_await cache->read(*builtFor.userId, scope);
        if (!cached)
            co_return std::nullopt;
        // The cached page carries no cursor and hasMore false, because a cursor from an earlier
        // run is not stored with the items.
        co_return chatGroupCollectionPage(CursorPage<ChatGroupSummary> { *cached, std::nullopt, false, std::nullopt });
    };
    options.onFirstPage = [self, builtFor, scope](PagedPage page) -> QCoro::Task<void> {
        // Checked again on arrival, since the account may have changed while the page was being
        // fetched; otherwise one user's groups could be stored after that user has left.
        if (!self || !self->canCache(builtFor) || !self->m_dependencies.cache)
            co_return;
        const std::shared_ptr<GroupSummaryCache> cache = self->m_dependencies.cache();
        if (cache)
            co_await cache->write(*builtFor.userId, scope, chatGroupCollectionItems(page));
    };
    // This build keeps no offline page cache, so a restored list always refreshes under the progress line.
    options.cacheServesAccount = [] { return false; };
    return std::make_shared<PagedCollection>(std::move(options));
}

// Fetches one page of the user's groups and keeps those where both the group and the membership
// are active. When the filter leaves nothing but the server has more, it reads on, so the list
// does not get a blank page while later groups exist. Afterwards it retires the refreshed
// summaries that the new page replaces.
QCoro::Task<CursorPage<ChatGroupSummary>> ChatGroupCollectionViewModel::fetchActiveGroups(std::optional<QString> cursor)
{
    const QPointer<ChatGroupCollectionViewModel> self(this);
    const SessionIdentity identity = m_dependencies.sessionIdentity ? m_dependencies.sessionIdentity() : SessionIdentity {};
    // The snapshot is taken before the fetch, so the clean-up below covers only entries that were
    // there before the server was asked.
    const QHash<QString, ChatGroupSummary> refreshes = m_dependencies.refreshes ? m_dependencies.refreshes() : QHash<QString, ChatGroupSummary> {};
    const std::shared_ptr<ChatGroupRepository> repository = m_dependencies.repository();
    const bool managedOnly = m_scope == ChatGroupCollectionScope::managed;
    const auto fetch = [repository, managedOnly](std::optional<QString> at) {
        ChatGroupMineQuery query;
        query.cursor = std::move(at);
        query.limit = kPageLimit;
        query.managedOnly = managedOnly;
        return repository->fetchMine(QStringLiteral("active"), query);
    };
    const auto keep = [](const CursorPage<ChatGroupSummary> &page) {
        QList<ChatGroupSummary> kept;
        for (const ChatGroupSummary &group : page.items) {
            if (group.status == QLatin1String("active") && group.myStatus == QLatin1String("active"))
                kept.append(group);
        }
        return kept;
    };
    CursorPage<ChatGroupSummary> last = co_await fetch(cursor);
    QList<ChatGroupSummary> kept = keep(last);
    int extra = 0;
    while (kept.isEmpty() && last.hasMore) {
        // Stops at a missing cursor or after kMaxExtraPages further requests, which bounds the
        // work of one load. Example: page one has three groups, all inactive, and cursor "b"; "b"
        // is fetched with extra at 1, and if one group there is active the loop ends with that
        // group and the cursor of "b".
        if (!last.nextCursor || last.nextCursor->isEmpty() || extra >= kMaxExtraPages)
            break;
        ++extra;
        last = co_await fetch(last.nextCursor);
        kept = keep(last);
    }
    // The view model may be gone or the session changed after the awaits, and then the overrides
    // belong to someone else and are left alone.
    if (self && self->m_dependencies.sessionIdentity && self->m_dependencies.sessionIdentity() == identity
        && !(self->m_dependencies.terminationRaised && self->m_dependencies.terminationRaised())
        && self->m_dependencies.removeRefresh) {
        for (const ChatGroupSummary &group : last.items) {
            const QString imGroupId = imGroupIdOf(group);
            const auto found = refreshes.constFind(imGroupId);
            // The entry from the snapshot goes along as the expected value, which lets the store
            // tell it from one that was put there during the fetch.
            if (found != refreshes.constEnd())
                self->m_dependencies.removeRefresh(imGroupId, found.value());
        }
    }
    CursorPage<ChatGroupSummary> page;
    page.items = kept;
    // The cursor comes from the last page read, not the first, so the next load does not repeat
    // the pages skipped here.
    page.nextCursor = last.nextCursor;
    page.hasMore = last.hasMore && last.nextCursor && !last.nextCursor->isEmpty();
    co_return page;
}

// A refreshed summary with the same provider group id takes the place of the fetched one; without
// such an entry the item is returned unchanged.
ChatGroupSummary ChatGroupCollectionViewModel::shown(const ChatGroupSummary &item) const
{
    if (!m_dependencies.refreshes)
        return item;
    const QHash<QString, ChatGroupSummary> refreshes = m_dependencies.refreshes();
    return refreshes.value(imGroupIdOf(item), item);
}

std::optional<QString> ChatGroupCollectionViewModel::remarkOf(const ChatGroupSummary &shownItem) const
{
    if (recommended() || !m_dependencies.remarks)
        return std::nullopt;
    const QHash<QString, QString> remarks = m_dependencies.remarks();
    const auto found = remarks.constFind(imGroupIdOf(shownItem));
    if (found == remarks.constEnd())
        return std::nullopt;
    return found.value();
}

// Compares without regard to case and surrounding blanks, in the remark or the name: " Book "
// finds a group called "Bookworms". A blank query matches every group.
bool ChatGroupCollectionViewModel::matches(const ChatGroupSummary &item, const QString &query) const
{
    const QString q = Text::trim(query).toLower();
    if (q.isEmpty())
        return true;
    const QString remark = m_dependencies.remarks ? m_dependencies.remarks().value(imGroupIdOf(item)) : QString();
    return remark.toLower().contains(q) || item.name.toLower().contains(q);
}

std::function<bool(const PagedItem &)> ChatGroupCollectionViewModel::filterFor(const QString &query) const
{
    const QPointer<const ChatGroupCollectionViewModel> self(this);
    return [self, query](const PagedItem &item) {
        // An item that cannot be judged, because the view model is gone or the value has another
        // type, stays visible.
        if (!self || item.value.metaType() != QMetaType::fromType<ChatGroupSummary>())
            return true;
        // The type check above is what makes this cast valid; reading through constData() avoids
        // copying a summary for each row.
        return self->matches(*static_cast<const ChatGroupSummary *>(item.value.constData()), query);
    };
}

void ChatGroupCollectionViewModel::showActionError(const QString &)
{
    // Whatever made the join fail, the toast says the same.
    Q_EMIT notice(kJoinFailed, false);
}

// Changes a copy of the state and sets it whole, then signals joiningChanged; other groups that
// are joining keep their marks.
void ChatGroupCollectionViewModel::setJoining(qint64 groupId, bool joining)
{
    ChatGroupCollectionState next = state();
    Sets::mark(next.joining, groupId, joining);
    setState(std::move(next));
    Q_EMIT joiningChanged();
}

QCoro::Task<void> ChatGroupCollectionViewModel::join(qint64 groupId)
{
    // One join per group, and a repeated tap within the interval is dropped.
    auto body = [this, groupId](ScreenAction &action) -> QCoro::Task<void> {
        // The row leaves with the collection it belongs to, so the removal goes to that one.
        const std::weak_ptr<PagedCollection> collection = m_collection;
        setJoining(groupId, true);
        const std::shared_ptr<ChatGroupRepository> repository = m_dependencies.repository();
        std::optional<Json> reply = co_await action.attempt(repository->setMembership(groupId, true));
        // The mark is cleared before the outcome is looked at, so every path below leaves the row
        // usable again.
        setJoining(groupId, false);
        if (!reply) {
            showActionError(kJoinFailed);
            co_return;
        }
        // A reply that is not an object gives an empty status and ends up as a refusal, like any
        // status other than "active" or "pending".
        const QString status = reply->is_object() ? JsonRead::lenientText(*reply, "membership_status") : QString();
        if (status != QLatin1String("active") && status != QLatin1String("pending")) {
            Q_EMIT notice(kJoinRefused, false);
            co_return;
        }
        // Nothing is removed if the collection has been replaced and freed meanwhile. The key has
        // to be the group id as text, as chatGroupCollectionPage() builds it.
        if (const std::shared_ptr<PagedCollection> list = collection.lock())
            list->removeKey(QString::number(groupId));
        // Only an active membership changes the user's own groups; a pending request leaves the
        // groups tab as it is.
        if (status == QLatin1String("active") && m_dependencies.requestGroupsTabRefresh)
            m_dependencies.requestGroupsTabRefresh();
        Q_EMIT notice(status == QLatin1String("pending") ? kJoinPending : kJoinActive, true);
    };
    // The group id is part of the key, so "join:7" and "join:8" can run side by side while a
    // second "join:7" is held back.
    co_await runKeyedAction(QStringLiteral("join:%1").arg(groupId), ActionGuard::kDefaultInterval, std::move(body));
}
