#include "viewmodels/messages/notification_center_view_model.h"

#include "api/client/api_exception.h"
#include "api/companion/companion_paths.h"
#include "api/notification/notification_repository.h"
#include "api/notification/notification_repository_providers.h"
#include "async/cancelled_error.h"
#include "async/fire_and_forget.h"
#include "providers/changes/entity_change.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/messages/message_center_summary_providers.h"
#include "viewmodels/messages/notification_destination.h"

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <stdexcept>

namespace {

constexpr QStringView kNoticeReadSyncFailedText = u"通知已读状态同步失败，请稍后重试";

// A notice marked read from this page, applied to the list's rows in place (it is not news for other screens).
constexpr QLatin1StringView kNoticeEntity("notification");
constexpr QLatin1StringView kNoticeRead("read");

EntityChange noticeReadChange(qint64 id)
{
    return EntityChange { kNoticeEntity, QString::number(id), kNoticeRead, {} };
}

PagedItemEdit<NotificationItem> noticeEdit(const NotificationItem &item, const EntityChange &change)
{
    if (change.is(kNoticeEntity, kNoticeRead) && change.id == QString::number(item.id))
        return PagedItemEdit<NotificationItem>::update(item.copyWith());
    return PagedItemEdit<NotificationItem>::keep();
}

PagedPage noticePageOf(const NotificationPage &page)
{
    PagedPage erased;
    for (const NotificationItem &item : page.items)
        erased.items.append(PagedItem { QString::number(item.id), QVariant::fromValue(item) });
    if (page.hasMore)
        erased.nextCursor = page.nextCursor;
    return erased;
}

bool isHiddenNotice(const NotificationItem &item, const std::optional<CompanionStatus> &status)
{
    return isHiddenCompanionNotification(item.targetType, item.eventType, status ? &*status : nullptr);
}

// A notice of a link that the account cannot see: gone, forbidden, or not the notice asked for.
bool isUnavailableNotice(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        const int status = error.statusCode().value_or(0);
        const qint64 code = error.code().value_or(0);
        return status == 403 || status == 404 || code == 40301 || code == 40401;
    } catch (...) {
        return false;
    }
}

} // namespace

qint64 NotificationCenterState::displayedUnreadCount() const
{
    return std::max<qint64>(firstPageUnreadCount - locallyReadIds.size(), 0);
}

bool NotificationCenterState::canMarkAllRead() const
{
    return firstPage == FirstPage::Loaded && readThroughCursor && !readThroughCursor->isEmpty()
        && displayedUnreadCount() >= 1 && !markingAll;
}

QList<NotificationItem> NotificationCenterState::shownItems() const
{
    QList<NotificationItem> shown;
    for (const NotificationItem &item : items) {
        if (!isHiddenNotice(item, companionStatus))
            shown.append(item);
    }
    return shown;
}

bool NotificationCenterState::showsEmptyView() const
{
    // Hidden companion notices count as items here: a page of only hidden notices shows an empty list.
    return firstPage == FirstPage::Loaded && items.isEmpty() && !hasMore;
}

NotificationCenterViewModel::Dependencies NotificationCenterViewModel::dependenciesFrom(ProviderContainer &container)
{
    ProviderContainer *providers = &container;
    Dependencies deps;
    deps.repository = [providers] { return providers->read(notificationRepositoryProvider); };
    deps.sessionKey = [providers] { return providers->read(messageCenterSessionKeyProvider); };
    deps.updateSystemMessageUnreadCount = [providers](qint64 count) {
        providers->read(messageCenterSummaryProvider.notifier())->updateSystemMessageUnreadCount(count);
    };
    deps.refreshSummary = [providers] { refreshMessageCenterSummary(*providers); };
    return deps;
}

NotificationCenterViewModel::NotificationCenterViewModel(Dependencies dependencies, QObject *parent)
    // Opening notices and paging may be pressed again at once.
    : ScreenStateHolder(NotificationCenterState {}, {}, std::chrono::milliseconds(0), {}, parent)
    , m_deps(std::move(dependencies))
{
    setActionScope(ScreenAction::scopeOf<MessageCenterSessionKey>(m_deps.sessionKey));
    const QPointer<NotificationCenterViewModel> self(this);
    std::function<QCoro::Task<NotificationPage>(const PageRequest &)> load
        = [self, deps = m_deps](PageRequest request) -> QCoro::Task<NotificationPage> {
        // The request by value: it is read after the first wait, when the caller's copy is gone.
        const MessageCenterSessionKey key = deps.sessionKey();
        const quint64 ticket = self && !request.cursor ? ++self->m_firstPageTicket : 0;
        auto fetching = deps.repository()->fetchNotifications(request.cursor);
        NotificationPage page = co_await std::move(fetching);
        if (!request.cursor) {
            if (self)
                self->onFirstPage(ticket, page);
        } else if (deps.sessionKey() != key) {
            // A further page belongs to the session it was asked for.
            throw CancelledError(QStringLiteral("notifications page of an earlier session"));
        }
        co_return page;
    };
    PagedStore::Options options;
    options.load = erasedPagedLoader<NotificationPage>(std::move(load), noticePageOf);
    options.applyChange = pagedChangeApplier<NotificationItem>(noticeEdit);
    m_store = new PagedStore(std::move(options), this);
    connect(m_store, &PagedStore::changed, this, &NotificationCenterViewModel::publish);
    connect(m_store, &PagedStore::itemsUpdated, this, &NotificationCenterViewModel::publish);
}

void NotificationCenterViewModel::showActionError(const QString &message)
{
    showToast(message, true);
}

void NotificationCenterViewModel::onFirstPage(quint64 ticket, const NotificationPage &page)
{
    // Only the newest load of the first page is the one the list shows.
    if (ticket != m_firstPageTicket)
        return;
    m_firstPage = FirstPageSummary { page.unreadCount, page.readThroughCursor };
    // A new first page: the openings of the list it replaces no longer disable its tiles.
    update([](NotificationCenterState &s) { s.openingIds.clear(); });
}

void NotificationCenterViewModel::publish()
{
    using FirstPage = NotificationCenterState::FirstPage;
    NotificationCenterState next = state();
    next.firstPage = NotificationListPaging::as<FirstPage>(m_paging.observe(*m_store));
    next.items.clear();
    NotificationListPaging::Footer footer;
    if (next.firstPage == FirstPage::Loaded) {
        next.items.reserve(m_store->count());
        for (qsizetype row = 0; row < m_store->count(); ++row) {
            if (const NotificationItem *item = pagedItem<NotificationItem>(*m_store, row))
                next.items.append(*item);
        }
        next.firstPageUnreadCount = m_firstPage.unreadCount;
        next.readThroughCursor = m_firstPage.readThroughCursor;
        footer = NotificationListPaging::footerOf(*m_store);
    }
    next.nextCursor = footer.nextCursor;
    next.hasMore = footer.hasMore;
    next.loadingMore = footer.loadingMore;
    setState(std::move(next));
}

NotificationCenterViewModel::~NotificationCenterViewModel() = default;

template<class F> void NotificationCenterViewModel::update(F change)
{
    NotificationCenterState next = state();
    change(next);
    setState(std::move(next));
}

void NotificationCenterViewModel::showToast(const QString &message, bool error) const
{
    if (m_deps.toast)
        m_deps.toast(message, error);
}

bool NotificationCenterViewModel::isCurrent(const MessageCenterSessionKey &key) const
{
    return m_deps.sessionKey() == key;
}

QCoro::Task<void> NotificationCenterViewModel::reloadFirstPage()
{
    auto loading = loadFirstPage();
    (void)co_await std::move(loading);
}

QCoro::Task<bool> NotificationCenterViewModel::loadFirstPage()
{
    const QPointer<NotificationCenterViewModel> self(this);
    auto reloading = m_store->reloadFirstPageSettled();
    co_await std::move(reloading);
    co_return self && !m_store->firstPageFailed() && m_store->firstPageLoaded();
}

QCoro::Task<void> NotificationCenterViewModel::refresh()
{
    const QPointer<NotificationCenterViewModel> self(this);
    update([](NotificationCenterState &s) { s.locallyReadIds.clear(); });
    auto reloading = reloadFirstPage();
    co_await std::move(reloading);
    if (self && m_deps.refreshSummary)
        m_deps.refreshSummary();
}

QCoro::Task<void> NotificationCenterViewModel::loadMore()
{
    if (state().loadingMore || !state().hasMore || !state().nextCursor)
        co_return;
    // A page of an earlier session is dropped silently; a failed one keeps its cursor for the next press.
    auto running = runKeyedAction(
        QStringLiteral("more"),
        [this](ScreenAction &action) { return NotificationListPaging::openNextPage(*m_store, action); },
        [this](const ScreenActionFailure &) { showToast(QStringLiteral("加载失败，请稍后重试"), true); });
    (void)co_await std::move(running);
}

void NotificationCenterViewModel::onMarkedRead(qint64 notificationId, qint64 unreadCount)
{
    if (state().locallyReadIds.contains(notificationId))
        return;
    update([notificationId](NotificationCenterState &s) { s.locallyReadIds.insert(notificationId); });
    if (m_deps.updateSystemMessageUnreadCount)
        m_deps.updateSystemMessageUnreadCount(unreadCount);
}

QCoro::Task<void> NotificationCenterViewModel::openNotification(NotificationItem item)
{
    const qint64 id = item.id;
    // One opening per notice; a new first page lets its tile open again.
    if (state().openingIds.contains(id))
        co_return;
    update([id](NotificationCenterState &s) { s.openingIds.insert(id); });
    auto running = runSideAction([this, item](ScreenAction &action) { return openBody(action, item); });
    (void)co_await std::move(running);
}

QCoro::Task<void> NotificationCenterViewModel::openBody(ScreenAction &action, NotificationItem item)
{
    const QPointer<NotificationCenterViewModel> self(this);
    const qint64 id = item.id;
    // Also after a session change: a tile must not stay disabled for good.
    const auto release = [self, id] {
        if (self)
            self->update([id](NotificationCenterState &s) { s.openingIds.remove(id); });
    };
    if (!item.isRead) {
        std::optional<ReadStateResult> result;
        try {
            auto marking = m_deps.repository()->markNotificationsRead({id}, false, std::nullopt);
            result = co_await action.attempt(std::move(marking));
        } catch (const ScreenActionAbandoned &) {
            release();
            throw;
        }
        if (result) {
            m_store->applyChange(noticeReadChange(id));
            item = item.copyWith();
            onMarkedRead(id, result->unreadCount);
        } else {
            showToast(kNoticeReadSyncFailedText.toString(), true);
        }
    }
    try {
        if (const std::optional<QString> path = resolveNotificationDestination(item)) {
            const auto openPath = m_deps.openPath;
            auto opening = openPath(*path);
            co_await std::move(opening);
        } else {
            const auto showDetails = m_deps.showDetails;
            auto showing = showDetails(item);
            co_await std::move(showing);
        }
    } catch (...) {
        // The destination's own failure is its business; the tile is enabled again below.
    }
    release();
}

QCoro::Task<void> NotificationCenterViewModel::confirmMarkAllRead()
{
    if (state().markingAll)
        co_return;
    const QPointer<NotificationCenterViewModel> self(this);
    bool confirmed = false;
    try {
        const auto ask = m_deps.ask;
        auto asking = ask(NotificationCenterDialog { NotificationCenterDialog::Kind::ConfirmMarkAll });
        confirmed = co_await std::move(asking);
    } catch (...) {
        confirmed = false;
    }
    if (!confirmed || !self || state().markingAll)
        co_return;
    // The session key of the marking is the one after the confirmation.
    auto running = runSideAction([this](ScreenAction &action) { return markAllBody(action); });
    (void)co_await std::move(running);
}

QCoro::Task<void> NotificationCenterViewModel::markAllBody(ScreenAction &action)
{
    const QPointer<NotificationCenterViewModel> self(this);
    const MessageCenterSessionKey key = m_deps.sessionKey();
    const std::optional<QString> cursor
        = state().firstPage == NotificationCenterState::FirstPage::Loaded ? state().readThroughCursor : std::nullopt;
    if (!cursor || cursor->isEmpty()) {
        showToast(QStringLiteral("暂无可标记的系统消息"), false);
        co_return;
    }
    update([](NotificationCenterState &s) { s.markingAll = true; });
    try {
        auto marking = markAllReadWithSnapshotRefresh(*cursor, key);
        const ReadStateResult result = co_await std::move(marking);
        if (self && action.current()) {
            update([](NotificationCenterState &s) { s.locallyReadIds.clear(); });
            if (m_deps.updateSystemMessageUnreadCount)
                m_deps.updateSystemMessageUnreadCount(result.unreadCount);
            fireAndForget(reloadFirstPage());
            showToast(QStringLiteral("已标记 ") + QString::number(result.markedCount) + QStringLiteral(" 条通知"),
                false);
        }
    } catch (...) {
        // Also when the session moved on meanwhile: the marking the user asked for did not happen.
        if (self)
            showToast(QStringLiteral("标记失败，请稍后重试"), true);
    }
    if (self)
        update([](NotificationCenterState &s) { s.markingAll = false; });
}

QCoro::Task<ReadStateResult> NotificationCenterViewModel::markAllReadWithSnapshotRefresh(
    QString cursor, MessageCenterSessionKey key)
{
    const QPointer<NotificationCenterViewModel> self(this);
    const std::shared_ptr<NotificationRepository> repository = m_deps.repository();
    try {
        auto marking = repository->markNotificationsRead({}, true, cursor);
        ReadStateResult result = co_await std::move(marking);
        co_return result;
    } catch (const ApiException &error) {
        if (error.code() != 40001 || !self || !isCurrent(key))
            throw;
    }
    // The snapshot moved on: read the first page again and mark up to its cursor, once.
    auto reloading = loadFirstPage();
    const bool reloaded = co_await std::move(reloading);
    if (!self || !isCurrent(key))
        throw std::runtime_error("page disposed or session changed");
    // Without the new snapshot nothing was marked: that is a failure, not 0 marked notices.
    if (!reloaded)
        throw std::runtime_error("first page reload failed");
    const std::optional<QString> fresh
        = state().firstPage == NotificationCenterState::FirstPage::Loaded ? state().readThroughCursor : std::nullopt;
    if (!fresh || fresh->isEmpty())
        co_return ReadStateResult{0, state().firstPageUnreadCount};
    auto retrying = repository->markNotificationsRead({}, true, *fresh);
    ReadStateResult retried = co_await std::move(retrying);
    co_return retried;
}

void NotificationCenterViewModel::openLinkedNotification(std::optional<qint64> notificationId)
{
    ++m_initialDetailGeneration;
    if (!notificationId || *notificationId <= 0)
        return;
    const qint64 id = *notificationId;
    const QPointer<NotificationCenterViewModel> self(this);
    // After the current frame, as the page's first layout comes first.
    QTimer::singleShot(0, this, [self, id] {
        if (!self)
            return;
        const int generation = ++self->m_initialDetailGeneration;
        fireAndForget(self->openInitialDetail(id, generation));
    });
}

QCoro::Task<void> NotificationCenterViewModel::openInitialDetail(qint64 id, int generation)
{
    auto running = runSideAction([this, id, generation](ScreenAction &action) -> QCoro::Task<void> {
        auto opening = openInitialDetailBody(action, id, generation);
        co_await std::move(opening);
    });
    (void)co_await std::move(running);
}

QCoro::Task<void> NotificationCenterViewModel::openInitialDetailBody(ScreenAction &action, qint64 id, int generation)
{
    const QPointer<NotificationCenterViewModel> self(this);
    // The run is current while the page lives, no newer link took over and the session key is the one it began
    // with.
    const auto current = [self, &action, generation] {
        return self && self->m_initialDetailGeneration == generation && action.current();
    };
    std::exception_ptr failure;
    try {
        auto fetching = m_deps.repository()->fetchNotification(id);
        NotificationItem notice = co_await std::move(fetching);
        if (!current())
            co_return;
        if (notice.id != id || isHiddenNotice(notice, state().companionStatus))
            throw ApiException::business(40401, QStringLiteral("通知不可查看"), 404, std::nullopt);
        if (!notice.isRead) {
            std::optional<ReadStateResult> marked;
            try {
                auto marking = m_deps.repository()->markNotificationsRead({id}, false, std::nullopt);
                marked = co_await std::move(marking);
            } catch (...) {
            }
            if (!current())
                co_return;
            if (marked) {
                onMarkedRead(id, marked->unreadCount);
                update([id](NotificationCenterState &s) { s.locallyReadIds.remove(id); });
                fireAndForget(reloadFirstPage());
            } else {
                showToast(kNoticeReadSyncFailedText.toString(), true);
            }
        }
        const auto showDetails = m_deps.showDetails;
        auto showing = showDetails(notice);
        co_await std::move(showing);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current())
        co_return;
    const bool unavailable = isUnavailableNotice(failure);
    const auto ask = m_deps.ask;
    auto asking = ask(NotificationCenterDialog {
        unavailable ? NotificationCenterDialog::Kind::Unavailable : NotificationCenterDialog::Kind::LoadFailed });
    bool retry = false;
    try {
        retry = co_await std::move(asking);
    } catch (...) {
    }
    if (!unavailable && retry && current()) {
        auto again = openInitialDetail(id, generation);
        co_await std::move(again);
    }
}

void NotificationCenterViewModel::setCompanionStatus(std::optional<CompanionStatus> status)
{
    update([&status](NotificationCenterState &s) { s.companionStatus = std::move(status); });
}

void NotificationCenterViewModel::onSessionKeyChanged()
{
    ++m_initialDetailGeneration;
    const QPointer<NotificationCenterViewModel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->update([](NotificationCenterState &s) {
            s.locallyReadIds.clear();
            s.markingAll = false;
        });
    });
}
