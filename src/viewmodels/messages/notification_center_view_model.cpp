#include "viewmodels/messages/notification_center_view_model.h"

#include "api/client/api_exception.h"
#include "api/companion/companion_paths.h"
#include "api/notification/notification_repository.h"
#include "async/fire_and_forget.h"
#include "viewmodels/messages/notification_destination.h"

#include <QPointer>
#include <QTimer>

#include <stdexcept>

namespace {

const QString kNoticeReadSyncFailedText = QStringLiteral("通知已读状态同步失败，请稍后重试");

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

NotificationCenterViewModel::NotificationCenterViewModel(Dependencies dependencies, QObject *parent)
    : StateHolder<NotificationCenterState>(NotificationCenterState{}, parent)
    , m_deps(std::move(dependencies))
{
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
    const quint64 ticket = ++m_firstPageTicket;
    if (state().firstPage == NotificationCenterState::FirstPage::Failed)
        update([](NotificationCenterState &s) { s.firstPage = NotificationCenterState::FirstPage::Loading; });
    std::optional<NotificationPage> page;
    try {
        auto fetching = m_deps.repository()->fetchNotifications(std::nullopt);
        page = co_await std::move(fetching);
    } catch (...) {
    }
    if (!self || ticket != m_firstPageTicket)
        co_return page.has_value();
    update([&page](NotificationCenterState &s) {
        if (!page) {
            s.firstPage = NotificationCenterState::FirstPage::Failed;
            s.items.clear();
            return;
        }
        s.firstPage = NotificationCenterState::FirstPage::Loaded;
        s.firstPageUnreadCount = page->unreadCount;
        s.readThroughCursor = page->readThroughCursor;
        s.items = page->items;
        s.nextCursor = page->nextCursor;
        s.hasMore = page->hasMore;
        s.loadingMore = false;
        s.openingIds.clear();
    });
    co_return page.has_value();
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
    const QPointer<NotificationCenterViewModel> self(this);
    const MessageCenterSessionKey key = m_deps.sessionKey();
    const QString cursor = *state().nextCursor;
    update([](NotificationCenterState &s) { s.loadingMore = true; });
    std::optional<NotificationPage> page;
    try {
        auto fetching = m_deps.repository()->fetchNotifications(cursor);
        page = co_await std::move(fetching);
    } catch (...) {
    }
    if (!self)
        co_return;
    if (!isCurrent(key)) {
        // Dropped for the earlier session; the button must not stay disabled for the new one.
        update([](NotificationCenterState &s) { s.loadingMore = false; });
        co_return;
    }
    if (!page)
        showToast(QStringLiteral("加载失败，请稍后重试"), true);
    update([&page](NotificationCenterState &s) {
        s.loadingMore = false;
        if (!page)
            return;
        QSet<qint64> present;
        for (const NotificationItem &item : s.items)
            present.insert(item.id);
        for (const NotificationItem &item : page->items) {
            if (present.contains(item.id))
                continue;
            present.insert(item.id);
            s.items.append(item);
        }
        s.nextCursor = page->nextCursor;
        s.hasMore = page->hasMore;
    });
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
    if (state().openingIds.contains(id))
        co_return;
    const QPointer<NotificationCenterViewModel> self(this);
    const MessageCenterSessionKey key = m_deps.sessionKey();
    update([id](NotificationCenterState &s) { s.openingIds.insert(id); });
    if (!item.isRead) {
        std::optional<ReadStateResult> result;
        try {
            auto marking = m_deps.repository()->markNotificationsRead({id}, false, std::nullopt);
            result = co_await std::move(marking);
        } catch (...) {
        }
        if (!self)
            co_return;
        if (!isCurrent(key)) {
            update([id](NotificationCenterState &s) { s.openingIds.remove(id); });
            co_return;
        }
        if (result) {
            update([id](NotificationCenterState &s) {
                for (NotificationItem &shown : s.items) {
                    if (shown.id == id)
                        shown = shown.copyWith();
                }
            });
            item = item.copyWith();
            onMarkedRead(id, result->unreadCount);
        } else {
            showToast(kNoticeReadSyncFailedText, true);
        }
    }
    try {
        if (const std::optional<QString> path = resolveNotificationDestination(item)) {
            auto opening = m_deps.openPath(*path);
            co_await std::move(opening);
        } else {
            auto showing = m_deps.showDetails(item);
            co_await std::move(showing);
        }
    } catch (...) {
        // The destination's own failure is its business; the tile is enabled again below.
    }
    // Also after a session change: a tile must not stay disabled for good.
    if (self)
        update([id](NotificationCenterState &s) { s.openingIds.remove(id); });
}

QCoro::Task<void> NotificationCenterViewModel::confirmMarkAllRead()
{
    if (state().markingAll)
        co_return;
    const QPointer<NotificationCenterViewModel> self(this);
    bool confirmed = false;
    try {
        auto asking = m_deps.ask(NotificationCenterDialog{NotificationCenterDialog::Kind::ConfirmMarkAll});
        confirmed = co_await std::move(asking);
    } catch (...) {
        confirmed = false;
    }
    if (!confirmed || !self || state().markingAll)
        co_return;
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
        if (self && isCurrent(key)) {
            update([](NotificationCenterState &s) { s.locallyReadIds.clear(); });
            if (m_deps.updateSystemMessageUnreadCount)
                m_deps.updateSystemMessageUnreadCount(result.unreadCount);
            fireAndForget(reloadFirstPage());
            showToast(QStringLiteral("已标记 ") + QString::number(result.markedCount) + QStringLiteral(" 条通知"),
                false);
        }
    } catch (...) {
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
    const QPointer<NotificationCenterViewModel> self(this);
    const MessageCenterSessionKey key = m_deps.sessionKey();
    const auto current = [self, generation, key] {
        return self && self->m_initialDetailGeneration == generation && self->isCurrent(key);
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
                showToast(kNoticeReadSyncFailedText, true);
            }
        }
        auto showing = m_deps.showDetails(notice);
        co_await std::move(showing);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current())
        co_return;
    const bool unavailable = isUnavailableNotice(failure);
    auto asking = m_deps.ask(NotificationCenterDialog{
        unavailable ? NotificationCenterDialog::Kind::Unavailable : NotificationCenterDialog::Kind::LoadFailed});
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
