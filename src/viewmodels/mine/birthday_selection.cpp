/*
 * Keeps a chosen year, month and day inside a range that ends at the latest date, while wheel
 * positions move them one at a time. The limits derive from the fields above, so clamping runs
 * downwards: month before day.
 */
#include "viewmodels/mine/birthday_selection.h"

#include "viewmodels/mine/mine_profile_rules.h"

#include <algorithm>

BirthdaySelection::BirthdaySelection(const QDate &initial, const QDate &latest)
    : m_latest(latest)
{
    const QDate start = MineProfileRules::clampDate(initial, latest, MineProfileRules::earliestBirthday());
    m_year = start.year();
    m_month = start.month();
    m_day = start.day();
}

QList<int> BirthdaySelection::years() const
{
    QList<int> years;
    for (int year = MineProfileRules::earliestBirthday().year(); year <= m_latest.year(); ++year)
        years.append(year);
    return years;
}

int BirthdaySelection::monthCount() const
{
    return m_year == m_latest.year() ? m_latest.month() : 12;
}

int BirthdaySelection::dayCount() const
{
    return daysIn(m_year, m_month);
}

int BirthdaySelection::daysIn(int year, int month) const
{
    // With a latest date of 15 May 2010, May 2010 offers 15 days and April 2010 its full 30.
    if (year == m_latest.year() && month == m_latest.month())
        return m_latest.day();
    return QDate(year, month, 1).daysInMonth();
}

void BirthdaySelection::selectYear(int index)
{
    const QList<int> all = years();
    m_year = all.value(std::clamp(index, 0, int(all.size()) - 1));
    if (m_year == m_latest.year())
        m_month = std::clamp(m_month, 1, m_latest.month());
    m_day = std::clamp(m_day, 1, daysIn(m_year, m_month));
}

void BirthdaySelection::selectMonth(int index)
{
    m_month = std::clamp(index + 1, 1, monthCount());
    // Moving from 31 January to February 2023 gives 28, and moving back leaves 28.
    m_day = std::clamp(m_day, 1, daysIn(m_year, m_month));
}

void BirthdaySelection::selectDay(int index)
{
    m_day = std::clamp(index + 1, 1, dayCount());
}
