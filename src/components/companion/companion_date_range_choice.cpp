/*
 * Keeps the picking state of a date range as plain values, with no widget involved. Day taps go
 * through select, which fills the start and then the end, while edit decides which of the two the
 * next tap sets. The queries are worked out from the same few fields, so a view should read them
 * again after each change.
 */
#include "components/companion/companion_date_range_choice.h"

#include "utils/month_grid.h"

#include <algorithm>

// A last date before first is raised to first, which gives std::clamp the ordered bounds it
// requires.
CompanionDateRangeChoice::CompanionDateRangeChoice(QDate first, QDate initial, QDate last)
    : m_first(first)
    , m_last(std::max(first, last))
{
    m_month = monthOf(std::clamp(initial, m_first, m_last));
}

void CompanionDateRangeChoice::select(QDate day)
{
    if (!dayEnabled(day))
        return;
    if (!m_pickingEnd || !m_start) {
        m_start = day;
        m_end.reset();
        m_pickingEnd = true;
        return;
    }
    // m_pickingEnd stays true here, so a further tap replaces the end alone: taps on the 3rd, 7th
    // and 9th leave 3 to 9. A new start needs edit(false) first.
    m_end = day;
}

void CompanionDateRangeChoice::edit(bool endField)
{
    m_pickingEnd = endField && m_start.has_value();
    m_monthList = false;
    if (endField && m_end)
        m_month = monthOf(*m_end);
    else if (m_start)
        m_month = monthOf(*m_start);
}

void CompanionDateRangeChoice::moveMonth(int delta)
{
    if ((delta < 0 && !canGoBack()) || (delta > 0 && !canGoForward()))
        return;
    m_month = m_month.addMonths(delta);
}

void CompanionDateRangeChoice::toggleMonthList()
{
    m_monthList = !m_monthList;
}

void CompanionDateRangeChoice::showMonth(QDate month)
{
    m_month = monthOf(month);
    m_monthList = false;
}

bool CompanionDateRangeChoice::canGoBack() const
{
    return m_month > monthOf(m_first);
}

bool CompanionDateRangeChoice::canGoForward() const
{
    return m_month < monthOf(m_last);
}

bool CompanionDateRangeChoice::dayEnabled(QDate day) const
{
    if (day < m_first || day > m_last)
        return false;
    // The start day itself stays enabled while the end is picked, so a range of one day is
    // possible.
    return !(m_pickingEnd && m_start && day < *m_start);
}

bool CompanionDateRangeChoice::isEndPoint(QDate day) const
{
    return (m_start && day == *m_start) || (m_end && day == *m_end);
}

bool CompanionDateRangeChoice::inRange(QDate day) const
{
    return m_start && m_end && day >= *m_start && day <= *m_end;
}

std::optional<CompanionDateRange> CompanionDateRangeChoice::range() const
{
    if (!canConfirm())
        return std::nullopt;
    return CompanionDateRange { *m_start, *m_end };
}

QList<QDate> CompanionDateRangeChoice::months() const
{
    QList<QDate> months;
    for (QDate month = monthOf(m_first); month <= monthOf(m_last); month = month.addMonths(1))
        months.append(month);
    return months;
}

QString CompanionDateRangeChoice::summary() const
{
    if (!m_start)
        return QStringLiteral("请选择开始日期");
    if (!m_end)
        return QStringLiteral("请选择结束日期");
    return QStringLiteral("已选 %1 天 · 含首尾日期，全天可接").arg(days(*m_start, *m_end));
}

qint64 CompanionDateRangeChoice::days(QDate start, QDate end)
{
    // From the 3rd to the 5th daysTo gives 2, and the added 1 counts the first day as well: 3.
    return start.daysTo(end) + 1;
}

int CompanionDateRangeChoice::mondayBlanks(QDate month)
{
    return MonthGrid::leadingCells(month, Qt::Monday);
}

int CompanionDateRangeChoice::mondayRows(QDate month)
{
    return MonthGrid::rows(month, Qt::Monday);
}
