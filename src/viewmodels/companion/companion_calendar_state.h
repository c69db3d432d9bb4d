#pragma once

#include "api/companion/companion_catalogue.h"
#include "api/companion/companion_page.h"
#include "providers/async_value.h"
#include "providers/provider_subscription.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/companion/companion_calendar_days.h"

#include <QDate>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class Clock;
class ProviderContainer;

struct CompanionCalendarView final {
    // The first day of the month shown, and the selected day.
    QDate month;
    QDate selected;
    AsyncValue<CompanionPage<CompanionCalendarEntry>> entries;
    // An add or a remove flow runs on this page.
    bool busy = false;
    // A companion command runs somewhere (the add and remove buttons are off).
    bool commandRunning = false;

    // The server holds more entries of the month than it delivered.
    [[nodiscard]] bool incomplete() const { return entries.hasValue() && entries.value().nextCursor.has_value(); }
    friend bool operator==(const CompanionCalendarView &, const CompanionCalendarView &) = default;
};

// What the flows ask of the page: the range sheet, a confirmation and the error dialog "排期操作未完成".
struct CompanionCalendarPrompts final {
    std::function<QCoro::Task<std::optional<CompanionDateRange>>(QDate first, QDate initial, QDate last)> pickRange;
    // Title and text; true only for "确认移除".
    std::function<QCoro::Task<bool>(QString title, QString text)> confirm;
    std::function<QCoro::Task<void>(QString message)> showError;
};

// "我的排期": one Beijing month of the staff member's calendar, the selected day, and the two flows (declare a
// range of whole days, remove a declared one) through the companion command runner. One flow at a time; after
// every wait the flow goes on only while the holder lives and the session is the same.
class CompanionCalendarState final : public ScreenStateHolder<CompanionCalendarView> {
    Q_OBJECT

public:
    static inline const QString kAddKey = QStringLiteral("calendar-add-date-range");
    static inline const QString kRemoveKeyPrefix = QStringLiteral("calendar-remove-");
    static inline const QString kInvertedRange = QStringLiteral("结束日期不能早于开始日期");
    // The last selectable day of a declaration, in days after today.
    static constexpr int kDaysAhead = 365;

    // The container and the clock must outlive the holder. Selects today's Beijing date and its month.
    CompanionCalendarState(ProviderContainer &container, Clock &clock, CompanionCalendarPrompts prompts = {});
    ~CompanionCalendarState() override;

    // What the flows ask of the page, for a page that was handed the holder; before a flow starts.
    void setPrompts(CompanionCalendarPrompts prompts) { m_prompts = std::move(prompts); }

    [[nodiscard]] QDate today() const;
    // One month back or forward; the first day of the new month becomes the selected day.
    void moveMonth(int delta);
    // Days of the shown month only.
    void select(QDate date);
    // The month read again (the refresh icon and "重新加载").
    void refresh();
    // Clears a command failure an earlier page left in the runner.
    void dismissCommandError();

    // Whether a declaration went through.
    QCoro::Task<bool> add();
    QCoro::Task<bool> remove(CompanionCalendarEntry entry);

protected:
    void showActionError(const QString &) override {}

private:
    void watchMonth();
    void recompute();
    void setBusy(bool busy);
    void invalidateAfterWrite();
    // The runner's failure as the dialog says it; none when the command did not run.
    [[nodiscard]] std::optional<QString> takeCommandError();

    ProviderContainer &m_container;
    Clock &m_clock;
    CompanionCalendarPrompts m_prompts;
    ProviderSubscription m_month;
    ProviderSubscription m_commands;
};
