#pragma once

#include "utils/action_guard.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class PagedStore;
class ProviderContainer;

// One order tab of the workbench: the open requests (available) or the staff member's own orders, of one service
// date or all. Its list is a paged store of that kind and date, replaced by a new one whenever either changes,
// so it starts again from the first page. Opening a card runs through a 500 ms guard and, once the pushed page
// closed, makes the staff lists and the counts load again.
class CompanionProviderOrderTabState final : public QObject {
    Q_OBJECT

public:
    static inline const QString kOpenEmpty = QStringLiteral("当前日期暂无可接预约");
    static inline const QString kOwnEmpty = QStringLiteral("当前日期暂无服务订单");

    // The date picker's bounds and its first date.
    struct PickRange {
        QDate first;
        QDate initial;
        QDate last;
    };
    using Push = std::function<QCoro::Task<void>(QString path)>;

    // The container and the clock must outlive the tab.
    CompanionProviderOrderTabState(
        ProviderContainer &container, bool available, std::optional<QDate> date, Clock &clock, QObject *parent = nullptr);
    ~CompanionProviderOrderTabState() override;

    [[nodiscard]] bool available() const { return m_available; }
    [[nodiscard]] const std::optional<QDate> &date() const { return m_date; }
    // A different date replaces the list; the same one keeps it.
    void setDate(std::optional<QDate> date);
    // The list again from its first page (after the profile was read again).
    void restart();
    [[nodiscard]] const std::shared_ptr<PagedStore> &store() const { return m_store; }

    [[nodiscard]] QString emptyText() const { return m_available ? kOpenEmpty : kOwnEmpty; }
    // "提前预约" or "我的服务订单".
    [[nodiscard]] QString caption() const;
    // "全部日期", or the date as "3月5日".
    [[nodiscard]] QString dateLabel() const;
    // From 1 January two years before today (Beijing) to 1 January two years after, at the filter or today.
    [[nodiscard]] PickRange pickRange() const;

    // Refreshes the list; done when its reload is.
    QCoro::Task<void> refresh();
    // The open step: push (which completes when the pushed page closed) through the guard, then the staff lists
    // and the dashboard are read again. A second open within 500 ms, or while one is open, does nothing.
    QCoro::Task<void> open(QString path, Push push);

Q_SIGNALS:
    // store() is a new list.
    void listReplaced();
    // A page opened from a card closed, and the staff reads were invalidated.
    void pageClosed();

private:
    void replaceList();

    ProviderContainer &m_container;
    Clock &m_clock;
    bool m_available = true;
    std::optional<QDate> m_date;
    std::shared_ptr<PagedStore> m_store;
    ActionGuard m_openGuard;
};
