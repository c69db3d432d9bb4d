#pragma once

#include "providers/provider_subscription.h"
#include "utils/action_guard.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PagedStore;
class ProviderContainer;

// One status group of the bookings lists: the key a request sends and the label of its tab.
struct CompanionStatusGroup final {
    QString key;
    QString label;
};

// What the bookings list shows besides its rows: the tab shown and the command runner's state for the banner.
struct CompanionBookingsListView final {
    QString selected;
    bool commandRunning = false;
    std::exception_ptr commandFailure;

    friend bool operator==(const CompanionBookingsListView &, const CompanionBookingsListView &) = default;
};

// "/companion/bookings": the buyer's own bookings ("buyer"), the staff member's orders ("provider") or the open
// bookings staff may claim ("available"). The first two are split into the status-group tabs, each a list of its
// own made on first use and kept while the screen lives; the claimable list is one list. Each tab has its own
// action guard, shared by the actions of all its rows, so one tap runs one action across the list.
class CompanionBookingsListState final : public ScreenStateHolder<CompanionBookingsListView> {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kOpenInterval { 500 };
    static constexpr std::chrono::milliseconds kActionInterval { 500 };
    static inline const QString kAll = QStringLiteral("all");
    static inline const QString kAvailable = QStringLiteral("available");
    // Shows the location and completes when that page closed.
    using Push = std::function<QCoro::Task<void>(QString location)>;

    // The route's "scope" and "status_group" as given; the container must outlive the holder.
    CompanionBookingsListState(ProviderContainer &container, std::optional<QString> scope, std::optional<QString> statusGroup);
    ~CompanionBookingsListState() override;

    // The status groups in tab order.
    [[nodiscard]] static const QList<CompanionStatusGroup> &statusGroups();
    [[nodiscard]] static int groupIndex(const QString &key);
    // "buyer", "provider" or "available"; anything else (or nothing) is "buyer".
    [[nodiscard]] static QString scopeOf(const std::optional<QString> &scope);
    // The tab shown first: "all" for the claimable list, else the route's group when it is one of the table's.
    [[nodiscard]] static QString initialGroup(const QString &scope, const std::optional<QString> &statusGroup);
    [[nodiscard]] static QString titleOf(const QString &scope);
    [[nodiscard]] static QString emptyText(const QString &scope, const QString &group);

    [[nodiscard]] const QString &scope() const { return m_scope; }
    [[nodiscard]] bool claimable() const { return m_scope == kAvailable; }
    [[nodiscard]] const QString &initial() const { return m_initial; }
    [[nodiscard]] QString title() const { return titleOf(m_scope); }
    // The user switched to the tab of this group.
    void select(const QString &group);

    // The list of a group's tab, made on first use.
    [[nodiscard]] std::shared_ptr<PagedStore> tab(const QString &group);
    [[nodiscard]] bool hasTab(const QString &group) const { return m_tabs.contains(group); }
    // The action guard of a group's tab (made with its list); none before the tab exists.
    [[nodiscard]] ActionGuard *guard(const QString &group) const;

    // The refresh button: the shown tab reads its first page again; nothing when that tab is not built.
    QCoro::Task<void> refresh();
    // Opens a card's target through push, one at a time and not again within 500 ms; once it closed, the lists read
    // their pages again. Whether it opened.
    QCoro::Task<bool> open(QString location, Push push);
    void dismissError();

protected:
    void showActionError(const QString &) override {}

private:
    struct Tab {
        std::shared_ptr<PagedStore> list;
        std::shared_ptr<ActionGuard> guard;
    };

    void recompute();
    void reloadTabs();

    ProviderContainer &m_container;
    const QString m_scope;
    const QString m_initial;
    QHash<QString, Tab> m_tabs;
    bool m_commandWasRunning = false;
    ProviderSubscription m_commands;
    // How each tab's list follows the session.
    std::vector<ProviderSubscription> m_tabSessions;
};
