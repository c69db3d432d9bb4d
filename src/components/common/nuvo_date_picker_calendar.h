#pragma once

#include <QDate>
#include <QWidget>

class NuvoLabel;
class NuvoMonthCalendar;
class QToolButton;

// The date picker's calendar: a month row ("上一月", the month, "下一月") over the kit's month grid, weeks from
// Monday, with one day chosen between a first and a last day; the days outside them are drawn disabled and
// cannot be chosen.
class NuvoDatePickerCalendar final : public QWidget {
    Q_OBJECT

public:
    // The initial day is moved into [first, last].
    NuvoDatePickerCalendar(QDate first, QDate initial, QDate last, QWidget *parent = nullptr);

    [[nodiscard]] QDate minimumDate() const { return m_first; }
    [[nodiscard]] QDate maximumDate() const { return m_last; }
    [[nodiscard]] QDate selectedDate() const { return m_selected; }
    // Chooses the day and shows its month; a day outside [first, last] is refused.
    void setSelectedDate(QDate date);
    // The first day of the month shown.
    [[nodiscard]] QDate shownMonth() const { return m_month; }
    void showMonth(QDate month);
    [[nodiscard]] NuvoMonthCalendar *grid() const { return m_grid; }

Q_SIGNALS:
    void selectionChanged();

private:
    void render();

    QDate m_first;
    QDate m_last;
    QDate m_selected;
    QDate m_month;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    NuvoLabel *m_title = nullptr;
    NuvoMonthCalendar *m_grid = nullptr;
};
