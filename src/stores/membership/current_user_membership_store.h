#pragma once

#include "api/membership/membership_status.h"
#include "async/shared_task.h"
#include "providers/state_holder.h"
#include "stores/membership/membership_refresh_task.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <typeindex>

class ClockTimer;

// The signed-in user's membership as the store last told its listeners: the status (none before the first read or
// after a denial), whether it is verified, the last read's failure and whether that was an access denial.
struct CurrentUserMembershipSnapshot final {
    std::shared_ptr<const MembershipStatus> status;
    bool verified = false;
    std::exception_ptr error;
    bool readDenied = false;
};

// The signed-in user's membership for one session identity: the status and the keyed resources other features
// register ("capabilities", "benefits", "public"). Refreshes what a membership screen shows, re-reads the related
// resources when the membership changes, reads the status again at the transition the server announced (only
// while the application is in the foreground) and forgets it when the server denies access. It publishes its
// snapshot on every change listeners must see; its membership task is where the status is read and marked.
class CurrentUserMembershipStore final : public StateHolder<CurrentUserMembershipSnapshot> {
    Q_OBJECT

public:
    using StatusLoad = std::function<QCoro::Task<MembershipStatus>()>;

    CurrentUserMembershipStore(std::function<bool()> isCurrent, StatusLoad load, Clock &clock = Clock::system());
    ~CurrentUserMembershipStore() override;

    [[nodiscard]] MembershipRefreshTask<MembershipStatus> &membership() { return *m_membership; }

    // Reads the status; a plain refresh() asks the server unless a read already runs. Fails as the read failed.
    [[nodiscard]] QCoro::Task<void> refresh(bool force = true, bool afterEvent = false);
    // Refreshes everything a membership screen shows; never fails. One run at a time.
    [[nodiscard]] QCoro::Task<void> refreshVisible();
    // Starts forced reads of "benefits" and "public"; never fails.
    void refreshRelated();

    // The task registered under key, created on first call; the first registration's load and maxAge stay for
    // the life of the store. Asking for a key under another value type throws std::logic_error.
    template<class T>
    std::shared_ptr<MembershipRefreshTask<T>> resource(const QString &key,
        typename MembershipRefreshTask<T>::TypedLoad load, typename MembershipRefreshTask<T>::TypedMaxAge maxAge = {});
    template<class T> [[nodiscard]] std::shared_ptr<MembershipRefreshTask<T>> existing(const QString &key) const;

    // Whether the status read's last failure was an access denial.
    [[nodiscard]] bool readDenied() const;
    // Forgets the status because another reader of the same account was denied.
    void deny(std::exception_ptr error);
    void setForeground(bool foreground);
    void dispose();
    [[nodiscard]] bool isDisposed() const { return m_disposed; }
    // Not disposed and still the session it was built for.
    [[nodiscard]] bool isCurrent() const { return live(); }

Q_SIGNALS:
    // A status read started (the change listeners hear only of its outcome), so a view can say it runs.
    void statusReadStarted();

public:

private:
    struct Resource {
        std::type_index type = typeid(void);
        std::shared_ptr<MembershipRefreshTaskBase> task;
    };

    [[nodiscard]] bool live() const;
    void notify();
    void onStatusChanged();
    void scheduleBoundary(const MembershipStatus &status);
    void cancelBoundary();
    void startRefresher(const QString &key, bool afterEvent, std::vector<QCoro::Task<void>> *collect);
    std::shared_ptr<MembershipRefreshTaskBase> registerResource(
        const QString &key, std::type_index type, std::shared_ptr<MembershipRefreshTaskBase> created);
    [[nodiscard]] std::shared_ptr<MembershipRefreshTaskBase> lookup(const QString &key, std::type_index type) const;
    [[nodiscard]] std::function<bool()> taskIsCurrent() const;

    std::function<bool()> m_isCurrent;
    Clock *m_clock;
    std::unique_ptr<MembershipRefreshTask<MembershipStatus>> m_membership;
    quint64 m_statusListener = 0;
    QHash<QString, Resource> m_resources;
    std::unique_ptr<ClockTimer> m_boundaryTimer;
    bool m_foreground = true;
    std::optional<QString> m_lastBoundaryKey;
    std::optional<QString> m_pendingBoundaryKey; // the key of the boundary the timer waits for
    std::optional<MembershipStatus> m_lastStatus;
    std::optional<SharedTask<void>> m_visibleRefresh;
    quint64 m_visibleRun = 0;
    bool m_disposed = false;

    static QCoro::Task<void> runVisible(QPointer<CurrentUserMembershipStore> self);
    static QCoro::Task<void> refreshFrom(QPointer<CurrentUserMembershipStore> self, QCoro::Task<MembershipStatus> reading);
};

template<class T>
std::shared_ptr<MembershipRefreshTask<T>> CurrentUserMembershipStore::resource(const QString &key,
    typename MembershipRefreshTask<T>::TypedLoad load, typename MembershipRefreshTask<T>::TypedMaxAge maxAge)
{
    if (auto found = lookup(key, typeid(T)))
        return std::static_pointer_cast<MembershipRefreshTask<T>>(found);
    auto created = std::make_shared<MembershipRefreshTask<T>>(
        taskIsCurrent(), std::move(load), std::move(maxAge), typename MembershipRefreshTask<T>::TypedSame {}, *m_clock);
    return std::static_pointer_cast<MembershipRefreshTask<T>>(registerResource(key, typeid(T), created));
}

template<class T>
std::shared_ptr<MembershipRefreshTask<T>> CurrentUserMembershipStore::existing(const QString &key) const
{
    return std::static_pointer_cast<MembershipRefreshTask<T>>(lookup(key, typeid(T)));
}
