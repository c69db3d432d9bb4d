/*
 * Lays a month out in weeks, deriving rows and dates from the count of leading cells.
 */
#include "utils/month_grid.h"

namespace MonthGrid {

int column(Qt::DayOfWeek day, Qt::DayOfWeek weekStart)
{
    // Adding 7 avoids a negative remainder: Monday (1) in a week from Sunday (7) gives 1.
    return (int(day) - int(weekStart) + 7) % 7;
}

int leadingCells(QDate month, Qt::DayOfWeek weekStart)
{
    return column(Qt::DayOfWeek(QDate(month.year(), month.month(), 1).dayOfWeek()), weekStart);
}

int rows(QDate month, Qt::DayOfWeek weekStart)
{
    // Adding 6 rounds up: 6 leading cells and 31 days give 43 / 7 = 6 rows.
    return (leadingCells(month, weekStart) + month.daysInMonth() + 6) / 7;
}

QDate cellDate(QDate month, int cell, Qt::DayOfWeek weekStart)
{
    return QDate(month.year(), month.month(), 1).addDays(cell - leadingCells(month, weekStart));
}

} // namespace MonthGrid
