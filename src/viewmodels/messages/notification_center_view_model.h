#pragma once

#include "api/companion/companion_status.h"
#include "api/notification/notification_records.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/messages/message_center_session_key.h"
#include "viewmodels/messages/notification_list_paging.h"

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class NotificationRepository;
class PagedStore;
class ProviderContainer;

// What the notification center shows: the first page's load state, the notices loaded so far and the flags of
// the actions under way.
struct NotificationCenterState final {
    enum class FirstPage { Loading, Failed, Loaded };

    FirstPage firstPage = FirstPage::Loading;
    // From the first page.
    qint64 firstPageUnreadCount = 0;
    std::optional<QString> readThroughCursor;
    // Every notice loaded so far, in server order; hidden companion notices included.
    QList<NotificationItem> items;
    std::optional<QString> nextCursor;
    bool hasMore = false;
    bool loadingMore = false;
    QSet<qint64> openingIds;
    QSet<qint64> locallyReadIds;
    bool markingAll = false;
    std::optional<CompanionStatus> companionStatus;

    // The first page's unread count less the notices read here since it loaded, never below 0.
    [[nodiscard]] qint64 displayedUnreadCount() const;
    [[nodiscard]] bool canMarkAllRead() const;
    // The notices to list: those the companion status does not hide.
    [[nodiscard]] QList<NotificationItem> shownItems() const;
    [[nodiscard]] bool showsEmptyView() const;

    friend bool operator==(const NotificationCenterState &, const NotificationCenterState &) = default;
};

// A dialog the center asks for; answers whether the user confirmed.
struct NotificationCenterDialog final {
    enum class Kind { ConfirmMarkAll, Unavailable, LoadFailed };
    Kind kind = Kind::ConfirmMarkAll;
};

// The notification center's holder: the first page and its paging (a PagedStore's pages), opening a notice (mark
// read, then its destination or its details), mark all read, and the notice a link asks to open. Every step after
// a wait runs only while the holder lives and the message-center session key is the one read when the step began.
class NotificationCenterViewModel final : public ScreenStateHolder<NotificationCenterState> {
    Q_OBJECT

public:
    struct Dependencies {
        std::function<std::shared_ptr<NotificationRepository>()> repository;
        std::function<MessageCenterSessionKey()> sessionKey;
        std::function<void(qint64 unreadCount)> updateSystemMessageUnreadCount;
        std::function<void()> refreshSummary;
        // Pushes a path and completes when that page returns.
        std::function<QCoro::Task<void>(QString path)> openPath;
        // Shows a notice's details and completes when they close.
        std::function<QCoro::Task<void>(NotificationItem item)> showDetails;
        std::function<QCoro::Task<bool>(NotificationCenterDialog dialog)> ask;
        std::function<void(QString message, bool error)> toast;
    };

    // The dependencies the container gives (the repository, the session key and the message center's counts);
    // the caller adds its navigation and dialogs.
    static Dependencies dependenciesFrom(ProviderContainer &container);

    explicit NotificationCenterViewModel(Dependencies dependencies, QObject *parent = nullptr);
    ~NotificationCenterViewModel() override;

    // Loads the first page again; the list shown meanwhile stays. Resets items, cursor and opening set.
    [[nodiscard]] QCoro::Task<void> reloadFirstPage();
    // Pull to refresh: forgets the local reads, reloads, then refreshes the summary.
    [[nodiscard]] QCoro::Task<void> refresh();
    [[nodiscard]] QCoro::Task<void> loadMore();
    [[nodiscard]] QCoro::Task<void> openNotification(NotificationItem item);
    [[nodiscard]] QCoro::Task<void> confirmMarkAllRead();
    // The notice of the link that led to the page: abandons a running open and starts anew.
    void openLinkedNotification(std::optional<qint64> notificationId);
    [[nodiscard]] QCoro::Task<void> openInitialDetail(qint64 id, int generation);

    void setCompanionStatus(std::optional<CompanionStatus> status);
    // For a page that builds its holder before itself.
    void setToast(std::function<void(QString message, bool error)> toast) { m_deps.toast = std::move(toast); }
    // A different session key: abandons the link's notice and forgets the local reads and the mark-all flag.
    void onSessionKeyChanged();

    [[nodiscard]] int initialDetailGeneration() const { return m_initialDetailGeneration; }

protected:
    // Each action shows its own texts.
    void showActionError(const QString &message) override;

private:
    struct FirstPageSummary {
        qint64 unreadCount = 0;
        std::optional<QString> readThroughCursor;
    };

    // Loads the first page again; true when its page arrived (also when a newer load then took its place).
    [[nodiscard]] QCoro::Task<bool> loadFirstPage();
    [[nodiscard]] QCoro::Task<void> openBody(ScreenAction &action, NotificationItem item);
    [[nodiscard]] QCoro::Task<void> markAllBody(ScreenAction &action);
    [[nodiscard]] QCoro::Task<void> openInitialDetailBody(ScreenAction &action, qint64 id, int generation);
    void onFirstPage(quint64 ticket, const NotificationPage &page);
    void publish();
    [[nodiscard]] QCoro::Task<ReadStateResult> markAllReadWithSnapshotRefresh(
        QString cursor, MessageCenterSessionKey key);
    void onMarkedRead(qint64 notificationId, qint64 unreadCount);
    [[nodiscard]] bool isCurrent(const MessageCenterSessionKey &key) const;
    void showToast(const QString &message, bool error) const;
    template<class F> void update(F change);

    Dependencies m_deps;
    PagedStore *m_store = nullptr;
    NotificationListPaging m_paging;
    // The counts of the newest first page, shown with its items.
    FirstPageSummary m_firstPage;
    int m_initialDetailGeneration = 0;
    quint64 m_firstPageTicket = 0;
};
