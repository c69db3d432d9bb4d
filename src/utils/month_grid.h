#pragma once

#include <QDate>

// A month laid out in weeks of seven cells that start on a given weekday: the cells before the first of the
// month, how many full rows the month needs, and the date each cell stands for (carried into the neighbouring
// months outside the month itself). Calendar dates only: no clock, no zone.
namespace MonthGrid {

// Cells before the first of the month in a week starting on weekStart.
[[nodiscard]] int leadingCells(QDate month, Qt::DayOfWeek weekStart);
// Rows of seven that hold the leading cells and every day of the month.
[[nodiscard]] int rows(QDate month, Qt::DayOfWeek weekStart);
// The date of cell i (row by row), before or after the month where it falls outside it.
[[nodiscard]] QDate cellDate(QDate month, int cell, Qt::DayOfWeek weekStart);
// The column a weekday takes (0 to 6).
[[nodiscard]] int column(Qt::DayOfWeek day, Qt::DayOfWeek weekStart);

} // namespace MonthGrid
