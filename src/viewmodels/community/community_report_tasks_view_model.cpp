/*
 * Shows a community's report tasks by tab, with a paged store doing the loading and this class
 * turning its changes into screen state. Picking a tab, reloading and most retries go through
 * replaceStore(), which builds a new store for the selected status, connects it, raises the
 * generation number and then starts it. Store changes come back through onStoreChanged(), which
 * sets or clears the error and marks the list as emptied on a refusal. After a change of session
 * the public loading methods do nothing.
 */
#include "viewmodels/community/community_report_tasks_view_model.h"

#include "api/client/api_exception.h"
#include "api/community/community_moderation_providers.h"
#include "api/community/community_moderation_repository.h"
#include "api/community/moderation_case.h"
#include "models/common/cursor_page.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_store.h"
#include "stores/paging/paged_store_binding.h"


namespace {

// A refusal of the list as a whole: the tasks shown are no longer the user's to see.
bool refusesReportTasks(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        // Other statuses, such as 500, and errors that are not API failures leave the loaded tasks
        // in view.
        return failure.statusCode() == 403 || failure.statusCode() == 404;
    } catch (...) {
    }
    return false;
}

} // namespace

const QList<CommunityReportTasksViewModel::Tab> &CommunityReportTasksViewModel::tabs()
{
    // The position in this list is the tab number kept in the state, so the first entry is the tab
    // a new page opens on.
    static const QList<Tab> kTabs {
        { QStringLiteral("待处理"), QStringLiteral("pending") },
        { QStringLiteral("平台处理中"), QStringLiteral("platform_pending") },
        { QStringLiteral("已完成"), QStringLiteral("completed") },
    };
    return kTabs;
}

CommunityReportTasksViewModel::CommunityReportTasksViewModel(ProviderContainer &container, qint64 communityId)
    : ScreenStateHolder({}, [providers = &container] { return providers->read(sessionIdentityProvider); })
    , m_container(container)
    , m_communityId(communityId)
    , m_session(container.read(sessionIdentityProvider))
    , m_repository(container.read(communityModerationRepositoryProvider))
{
    // Starts the first load at once; it needs the repository, the session and the initial state,
    // which are set by now.
    replaceStore();
}

CommunityReportTasksViewModel::~CommunityReportTasksViewModel() = default;

void CommunityReportTasksViewModel::replaceStore()
{
    // A load still running may keep the old store alive, so it is disconnected first; otherwise
    // its late changes would be read as those of the new one.
    if (m_store)
        disconnect(m_store.get(), nullptr, this, nullptr);
    PagedStore::Options options;
    const std::shared_ptr<CommunityModerationRepository> repository = m_repository;
    const qint64 communityId = m_communityId;
    const QString status = tabs().at(state().tab).status;
    options.load = [repository, communityId, status](PageRequest request) -> QCoro::Task<PagedPage> {
        // A coroutine lambda's captures live in the lambda object, not in the coroutine's frame,
        // so the repository is copied to a local that lasts through the wait.
        const auto source = repository;
        auto fetching = source->tasks(communityId, request.cursor, status);
        const CursorPage<ModerationCase> page = co_await std::move(fetching);
        PagedPage erased;
        for (const ModerationCase &task : page.items)
            erased.items.append(PagedItem { QString::number(task.id), QVariant::fromValue(task) });
        // Without a usable cursor the list ends here: a page that claims more but brings an empty
        // cursor is taken as the last.
        if (page.hasMore && page.nextCursor && !page.nextCursor->isEmpty())
            erased.nextCursor = page.nextCursor;
        co_return erased;
    };
    options.repeats = PagedStore::Repeats::LatestContent;
    m_store = std::make_shared<PagedStore>(std::move(options));
    bindPagedStore(*m_store, m_session);
    // Connected, and the new generation published, before start(), so that no change of the first
    // load is missed and the screen can already pick up the new store.
    connect(m_store.get(), &PagedStore::changed, this, &CommunityReportTasksViewModel::onStoreChanged);
    CommunityReportTasksState next = state();
    ++next.storeGeneration;
    next.error.reset();
    next.emptied = false;
    setState(std::move(next));
    m_store->start();
}

void CommunityReportTasksViewModel::onStoreChanged()
{
    const PagedStore &store = *m_store;
    std::exception_ptr failure;
    // A failed first page takes precedence over a failed later one.
    if (store.firstPageFailed())
        failure = store.firstPageError();
    else if (store.lastPageFailed())
        failure = store.lastPageError();
    CommunityReportTasksState next = state();
    if (!failure) {
        if (store.firstPageLoading() || store.firstPageLoaded())
            next.error.reset();
        setState(std::move(next));
        return;
    }
    next.error = failureText(failure);
    // Stays set until replaceStore() clears it, so a refused list does not come back with a later
    // store change.
    if (refusesReportTasks(failure))
        next.emptied = true;
    setState(std::move(next));
}

void CommunityReportTasksViewModel::selectTab(int tab)
{
    // The range check matters because replaceStore() looks the tab up by index without checking
    // it.
    if (state().sessionChanged || tab == state().tab || tab < 0 || tab >= tabs().size())
        return;
    CommunityReportTasksState next = state();
    // Must be in the state before replaceStore() runs, which takes the status to load from there.
    next.tab = tab;
    setState(std::move(next));
    replaceStore();
}

void CommunityReportTasksViewModel::reload()
{
    if (state().sessionChanged)
        return;
    replaceStore();
}

void CommunityReportTasksViewModel::retry()
{
    if (state().sessionChanged)
        return;
    // With 20 tasks shown and the second page failed, just that page is asked for again; a refused
    // or empty list starts over with a new store.
    if (!state().emptied && m_store->count() > 0 && m_store->lastPageFailed()) {
        m_store->retryMore();
        return;
    }
    replaceStore();
}

void CommunityReportTasksViewModel::sessionIdentityChanged(const SessionIdentity &identity)
{
    if (identity != m_session && !state().sessionChanged) {
        CommunityReportTasksState next = state();
        next.sessionChanged = true;
        setState(std::move(next));
    }
}

QString CommunityReportTasksViewModel::failureText(const std::exception_ptr &error)
{
    // Checked first because rethrowing a null pointer is undefined.
    if (!error)
        return kLoadFailed;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        return failure.message().isEmpty() ? kLoadFailed : failure.message();
    } catch (...) {
    }
    return kLoadFailed;
}
