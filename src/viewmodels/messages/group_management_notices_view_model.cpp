/*
 * Keeps the user's group management notices as a cursor-paged list and marks single notices read.
 * A loader turns server pages into rows of a PagedStore, and publish() rebuilds the whole state
 * from the store whenever it changes or a mark begins or ends. Read times of successful marks sit
 * in a map shared with the loader, so a reloaded page gets them again. The mark generation ties a
 * running request to its session: sessionChanged() raises it, and the late answer then changes
 * nothing.
 */
#include "viewmodels/messages/group_management_notices_view_model.h"

#include "api/chat/chat_group_repository_providers.h"
#include "api/chat/group_governance_repository.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "stores/paging/paged_store_binding.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "viewmodels/messages/message_center_summary_providers.h"

#include <QDateTime>
#include <QPointer>

namespace {

constexpr QLatin1StringView kManagementNoticeKind("group_management_notice");

// The repository comes as a function and is asked for again on each page, so a page loaded after a
// session change uses the repository of that moment. The map is shared rather than copied, which
// lets the loader see marks made after it was built.
PagedStore::Loader managementNoticePages(
    std::function<std::shared_ptr<GroupGovernanceRepository>()> repository, std::shared_ptr<QHash<QString, QString>> readTimes)
{
    return [repository = std::move(repository), readTimes](PageRequest request) -> QCoro::Task<PagedPage> {
        auto fetching = repository()->notices(request.cursor);
        const Json data = co_await std::move(fetching);
        const Json *items = JsonRead::find(data, "items");
        // Without an items array the whole page fails, whereas a single element that is not an
        // object is just skipped.
        if (!items || !items->is_array())
            throw JsonFormatError("group management notices: items is not an array");
        PagedPage page;
        for (const Json &element : *items) {
            if (!element.is_object())
                continue;
            GroupManagementNotice notice;
            notice.notice = element;
            const Json *id = JsonRead::find(element, "id");
            notice.id = id ? JsonRead::textForm(*id) : QString();
            // Marked here, read here: a reload that brings it back unread does not undo that.
            const auto local = readTimes->constFind(notice.id);
            if (local != readTimes->constEnd())
                notice.notice["read_at"] = JsonRead::toStd(*local);
            page.items.append(PagedItem { notice.id, QVariant::fromValue(notice) });
        }
        const std::optional<QString> next = JsonRead::optionalText(data, "next_cursor");
        // Paging goes on only when has_more is true and a cursor is there; has_more without a
        // next_cursor ends the list.
        if (JsonRead::lenientTrueOnly(data, "has_more") && next)
            page.nextCursor = next;
        co_return page;
    };
}

} // namespace

// A missing read_at and a null one both mean unread; any other value counts as read.
bool GroupManagementNotice::isRead() const
{
    const Json *readAt = JsonRead::find(notice, "read_at");
    return readAt && !readAt->is_null();
}

// The functions keep a pointer to the container, which must therefore outlive the view model. The
// toast and the clock stay empty here: setToastSink() supplies the first, and runMark() falls back
// to the current time for the second.
GroupManagementNoticesViewModel::Dependencies GroupManagementNoticesViewModel::dependenciesFrom(ProviderContainer &container)
{
    ProviderContainer *providers = &container;
    Dependencies deps;
    deps.repository = [providers] { return providers->read(groupGovernanceRepositoryProvider); };
    deps.identity = [providers] { return providers->read(sessionIdentityProvider); };
    deps.refreshSummary = [providers] { providers->invalidate(messageCenterSummaryProvider); };
    return deps;
}

// The base is initialised before m_deps, so it reads dependencies.identity before the struct is
// moved away.
GroupManagementNoticesViewModel::GroupManagementNoticesViewModel(Dependencies dependencies, QObject *parent)
    // Another notice may be marked at once after the last answer.
    : ScreenStateHolder(GroupManagementNoticesState {}, dependencies.identity, std::chrono::milliseconds(0), {}, parent)
    , m_deps(std::move(dependencies))
{
    PagedStore::Options options;
    options.load = managementNoticePages(m_deps.repository, m_localReadTimes);
    // Turns the change sent by runMark() into an edit of the one row with that id; the payload is
    // the read time. A notice already read keeps the time it has.
    options.applyChange = pagedChangeApplier<GroupManagementNotice>(
        [](const GroupManagementNotice &item, const EntityChange &change) {
            if (change.kind != kManagementNoticeKind || change.id != item.id || item.isRead())
                return PagedItemEdit<GroupManagementNotice>::keep();
            GroupManagementNotice read = item;
            read.notice["read_at"] = JsonRead::toStd(change.payload.toString());
            return PagedItemEdit<GroupManagementNotice>::update(std::move(read));
        });
    m_store = new PagedStore(std::move(options), this);
    connect(m_store, &PagedStore::changed, this, &GroupManagementNoticesViewModel::publish);
    if (m_deps.identity)
        bindPagedStore(*m_store, m_deps.identity());
}

GroupManagementNoticesViewModel::~GroupManagementNoticesViewModel() = default;

void GroupManagementNoticesViewModel::start()
{
    // Publishing here brings the state in line with the store even if starting it emitted no
    // change.
    m_store->start();
    publish();
}

void GroupManagementNoticesViewModel::reload()
{
    m_store->reloadFirstPage();
}

void GroupManagementNoticesViewModel::sessionChanged()
{
    // Raising the generation cuts off a mark still running for the earlier session. The map is
    // cleared in place because the loader holds the same one, and before the binding so that pages
    // of the new session do not pick up old marks.
    ++m_markGeneration;
    m_marking = false;
    m_localReadTimes->clear();
    if (m_deps.identity)
        bindPagedStore(*m_store, m_deps.identity());
    publish();
}

void GroupManagementNoticesViewModel::loadMore()
{
    if (m_store->lastPageFailed())
        m_store->retryMore();
    else if (m_store->firstPageFailed())
        m_store->reloadFirstPage();
    else
        m_store->more();
}

void GroupManagementNoticesViewModel::publish()
{
    GroupManagementNoticesState next;
    next.items.reserve(m_store->count());
    for (qsizetype row = 0; row < m_store->count(); ++row) {
        if (const GroupManagementNotice *item = pagedItem<GroupManagementNotice>(*m_store, row))
            next.items.append(*item);
    }
    const PagedListStatus status = m_store->state();
    // At most one of loading, failed and hasMore is true. If the second page failed, for example,
    // failed is true and hasMore false although the store may still hold a cursor, and loadMore()
    // then retries that page.
    next.loading = status.body == PagedListStatus::Body::Spinner || status.end == PagedListStatus::End::Spinner
        || m_store->isRefreshing();
    next.failed = !next.loading
        && (status.body == PagedListStatus::Body::LoadFailed || status.end == PagedListStatus::End::LoadMoreFailed
            || status.refreshFailed);
    next.hasMore = !next.loading && !next.failed && m_store->nextCursor().has_value();
    next.marking = m_marking;
    setState(std::move(next));
}

void GroupManagementNoticesViewModel::showActionError(const QString &)
{
    if (m_deps.errorToast)
        m_deps.errorToast(kMarkFailedText);
}

QCoro::Task<void> GroupManagementNoticesViewModel::markRead(QString id)
{
    // One mark runs at a time, and a second call meanwhile is ignored. An unknown id or a notice
    // already read ends here without a request.
    if (m_marking)
        co_return;
    const qsizetype row = m_store->indexOfKey(id);
    const GroupManagementNotice *notice = row < 0 ? nullptr : pagedItem<GroupManagementNotice>(*m_store, row);
    if (!notice || notice->isRead())
        co_return;
    const quint64 generation = ++m_markGeneration;
    m_marking = true;
    publish();
    auto marking = runMark(std::move(id), generation);
    co_await std::move(marking);
}

QCoro::Task<void> GroupManagementNoticesViewModel::runMark(QString id, quint64 generation)
{
    // The view model may be destroyed during the wait, so self is checked before a member is
    // touched again.
    const QPointer<GroupManagementNoticesViewModel> self(this);
    // A sign-out during the request abandons the action: no toast, no row changed.
    auto running = runSideAction([this, id, generation](ScreenAction &action) -> QCoro::Task<void> {
        auto request = m_deps.repository()->markRead({ id });
        co_await action.wait(std::move(request));
        // The session changed during the request: neither the map nor the rows of the new one may
        // take this mark.
        if (generation != m_markGeneration)
            co_return;
        const QString readAt = (m_deps.now ? m_deps.now() : QDateTime::currentDateTime())            .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
        // The time is recorded before the row changes, so a reload that follows the change already
        // finds it.
        m_localReadTimes->insert(id, readAt);
        m_store->applyChange(EntityChange { kManagementNoticeKind, id, EntityChange::kUpdated, readAt });
        if (m_deps.refreshSummary)
            m_deps.refreshSummary();
    });
    (void)co_await std::move(running);
    // With another generation, sessionChanged() has already released the flag and a newer mark may
    // hold it, so it must not be cleared here.
    if (!self || generation != m_markGeneration)
        co_return;
    m_marking = false;
    publish();
}
