#pragma once

#include "viewmodels/companion/companion_calendar_days.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The state of the date range sheet on calendar dates only (no time zone): the month shown, the start and the end
// picked so far, which field the next day tap fills, and whether the month list replaces the day grid. Every
// date is clamped to its calendar date by QDate itself, so the caller's time of day does not matter.
class CompanionDateRangeChoice final {
public:
    // The initial date only decides the month shown first (clamped to [first, last]); no day is picked.
    CompanionDateRangeChoice(QDate first, QDate initial, QDate last);

    [[nodiscard]] QDate first() const { return m_first; }
    [[nodiscard]] QDate last() const { return m_last; }
    [[nodiscard]] QDate month() const { return m_month; }
    [[nodiscard]] const std::optional<QDate> &start() const { return m_start; }
    [[nodiscard]] const std::optional<QDate> &end() const { return m_end; }
    [[nodiscard]] bool pickingEnd() const { return m_pickingEnd; }
    [[nodiscard]] bool monthListOpen() const { return m_monthList; }

    // A tap on an enabled day: a new start (the end cleared) unless the end is being picked.
    void select(QDate day);
    // A tap on a date field: the end field becomes active only with a start; the month list closes and the month
    // moves to the tapped field's date where there is one (else to the start's).
    void edit(bool endField);
    // One month back or forward, within the months of first and last.
    void moveMonth(int delta);
    void toggleMonthList();
    // Shows the month of that date and closes the month list.
    void showMonth(QDate month);

    [[nodiscard]] bool canGoBack() const;
    [[nodiscard]] bool canGoForward() const;
    [[nodiscard]] bool dayEnabled(QDate day) const;
    [[nodiscard]] bool isEndPoint(QDate day) const;
    [[nodiscard]] bool inRange(QDate day) const;
    [[nodiscard]] bool canConfirm() const { return m_start && m_end; }
    [[nodiscard]] std::optional<CompanionDateRange> range() const;
    // The first days of every month from first's to last's, both included.
    [[nodiscard]] QList<QDate> months() const;
    // "请选择开始日期", "请选择结束日期" or "已选 N 天 · 含首尾日期，全天可接".
    [[nodiscard]] QString summary() const;

    // The days from start to end, both included, counted on the dates themselves (no clock, no zone).
    [[nodiscard]] static qint64 days(QDate start, QDate end);
    [[nodiscard]] static QDate monthOf(QDate date) { return QDate(date.year(), date.month(), 1); }
    // Blank cells before the first of a month in a grid whose weeks start on Monday.
    [[nodiscard]] static int mondayBlanks(QDate month);
    // The rows of seven cells that month needs in that grid.
    [[nodiscard]] static int mondayRows(QDate month);

private:
    QDate m_first;
    QDate m_last;
    QDate m_month;
    std::optional<QDate> m_start;
    std::optional<QDate> m_end;
    bool m_pickingEnd = false;
    bool m_monthList = false;
};
