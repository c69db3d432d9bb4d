/*
 * Keeps the state of the announcement list in step with a PagedStore. reloadFirstPage() and
 * loadMore() only set the store going; its loader fetches from the repository, and its changed
 * signal runs publish(), which builds the whole state anew. A failed first page becomes part of
 * that state, while a failed further page travels through the action to showActionError(). The
 * constructor asks for no page, and loadMore() does nothing until a first page is shown, so
 * reloadFirstPage() has to come first.
 */
#include "viewmodels/messages/official_announcements_view_model.h"

#include "api/notification/notification_repository.h"
#include "api/notification/notification_repository_providers.h"
#include "providers/provider_container.h"
#include "viewmodels/messages/message_center_summary_providers.h"
#include "async/cancelled_error.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"

#include <chrono>

namespace {

PagedStore::Loader announcementPages(OfficialAnnouncementsViewModel::Dependencies deps)
{
    std::function<QCoro::Task<CursorPage<AnnouncementSummary>>(const PageRequest &)> load
        = [deps](PageRequest request) -> QCoro::Task<CursorPage<AnnouncementSummary>> {
        // The request by value: it is read after the first wait, when the caller's copy is gone.
        const MessageCenterSessionKey key = deps.sessionKey();
        const std::shared_ptr<NotificationRepository> repository = deps.repository();
        auto fetching = repository->fetchAnnouncements(request.cursor);
        CursorPage<AnnouncementSummary> page = co_await std::move(fetching);
        // A further page belongs to the session it was asked for.
        if (request.cursor && deps.sessionKey() != key)
            throw CancelledError(QStringLiteral("announcements page of an earlier session"));
        // A first page has no cursor and so skips the test above: it is returned whatever the
        // session key has become.
        co_return page;
    };
    return pagedLoader<AnnouncementSummary>(
        std::move(load), [](const AnnouncementSummary &item) { return QString::number(item.id); });
}

} // namespace

// The container is held by pointer and read on each call, so it must outlive these functions.
// errorToast stays unset here, and a failed further page is silent until setErrorToast() gives
// one.
OfficialAnnouncementsViewModel::Dependencies OfficialAnnouncementsViewModel::dependenciesFrom(ProviderContainer &container)
{
    ProviderContainer *providers = &container;
    Dependencies deps;
    deps.repository = [providers] { return providers->read(notificationRepositoryProvider); };
    deps.sessionKey = [providers] { return providers->read(messageCenterSessionKeyProvider); };
    return deps;
}

OfficialAnnouncementsViewModel::OfficialAnnouncementsViewModel(Dependencies dependencies, QObject *parent)
    // "加载更多" may be pressed again at once after a failure.
    : ScreenStateHolder(OfficialAnnouncementsState {}, {}, std::chrono::milliseconds(0), {}, parent)
    , m_deps(std::move(dependencies))
{
    setActionScope(ScreenAction::scopeOf<MessageCenterSessionKey>(m_deps.sessionKey));
    PagedStore::Options options;
    // The loader gets its own copy of the dependencies; a later setErrorToast() changes only
    // m_deps.
    options.load = announcementPages(m_deps);
    m_store = new PagedStore(std::move(options), this);
    connect(m_store, &PagedStore::changed, this, &OfficialAnnouncementsViewModel::publish);
}

OfficialAnnouncementsViewModel::~OfficialAnnouncementsViewModel() = default;

void OfficialAnnouncementsViewModel::showActionError(const QString &)
{
    if (m_deps.errorToast)
        m_deps.errorToast(kLoadMoreFailedText);
}

void OfficialAnnouncementsViewModel::publish()
{
    OfficialAnnouncementsState next;
    // observe() remembers a failed first page between calls, so it has to run on every change of
    // the store, not only when the list is shown.
    next.firstPage = NotificationListPaging::as<OfficialAnnouncementsState::FirstPage>(m_paging.observe(*m_store));
    // In the other cases items and footer keep their defaults, and hasMore being false makes
    // loadMore() return at once.
    if (next.firstPage == OfficialAnnouncementsState::FirstPage::Loaded) {
        next.items.reserve(m_store->count());
        for (qsizetype row = 0; row < m_store->count(); ++row) {
            if (const AnnouncementSummary *item = pagedItem<AnnouncementSummary>(*m_store, row))
                next.items.append(*item);
        }
        const NotificationListPaging::Footer footer = NotificationListPaging::footerOf(*m_store);
        next.nextCursor = footer.nextCursor;
        next.hasMore = footer.hasMore;
        next.loadingMore = footer.loadingMore;
    }
    setState(std::move(next));
}

QCoro::Task<void> OfficialAnnouncementsViewModel::reloadFirstPage()
{
    auto reloading = m_store->reloadFirstPageSettled();
    co_await std::move(reloading);
}

QCoro::Task<void> OfficialAnnouncementsViewModel::loadMore()
{
    // Tests the published state, so a second press while a page loads does nothing.
    if (state().loadingMore || !state().hasMore || !state().nextCursor)
        co_return;
    // openNextPage() throws the page's own failure, which ends the action and leads to the toast.
    auto running = runKeyedAction(QStringLiteral("more"),
        [this](ScreenAction &action) { return NotificationListPaging::openNextPage(*m_store, action); });
    (void)co_await std::move(running);
}
