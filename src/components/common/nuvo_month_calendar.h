#pragma once

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QGridLayout;

// What one day of a month calendar shows; the screen using the calendar decides it.
struct NuvoCalendarDay final {
    // Whether the day may be chosen: a day that may not is drawn faded and ignores clicks and keys.
    bool enabled = true;
    // On a filled circle in the accent: the chosen day, or an end of a chosen range.
    bool selected = false;
    // Within a chosen range: a pale band joins it to its neighbours, up to the range's ends.
    bool inRange = false;
    bool rangeStart = false;
    bool rangeEnd = false;
    // The band fades in (a day that has just joined the range).
    bool bandFadesIn = false;
    // Small marks under the number, in order.
    QList<QColor> dots;
};

// How a month calendar is laid out.
struct NuvoMonthCalendarOptions final {
    Qt::DayOfWeek weekStart = Qt::Monday;
    // Cells before and after the month show the neighbouring months' days (greyed, never chosen); else blank.
    bool neighbourDays = false;
    // A row under the numbers is kept for dots.
    bool dotRow = false;
    int circle = 40;
    int rowHeight = 48;
    int rowGap = 0;
    // Each day cell is a button named dayKeyPrefix + "yyyy-MM-dd".
    QString dayKeyPrefix = QStringLiteral("nuvo-calendar-day-");
};

// The UI kit's month grid: a weekday row, then the weeks of one month, every cell a button of its own painted by
// the theme (no weekend colours). A day that may not be chosen is drawn disabled: clicks, Space and Enter do
// nothing on it and arrow keys skip over it. A chosen day is reported with dayChosen; what it changes is the
// owner's call, which then shows the month again.
class NuvoMonthCalendar final : public QWidget {
    Q_OBJECT

public:
    using DayContent = std::function<NuvoCalendarDay(QDate)>;

    explicit NuvoMonthCalendar(const NuvoMonthCalendarOptions &options, QWidget *parent = nullptr);

    // Builds the month's cells anew, each showing what content gives for its date.
    void showMonth(QDate month, const DayContent &content);

    [[nodiscard]] QDate month() const { return m_month; }
    [[nodiscard]] int rows() const { return m_rows; }
    [[nodiscard]] const NuvoMonthCalendarOptions &options() const { return m_options; }
    // The cell of a date shown (blank cells have none), or null.
    [[nodiscard]] QAbstractButton *dayButton(QDate date) const;
    // The weekday names in column order: "一" … "日" from Monday, "日" … "六" from Sunday.
    [[nodiscard]] static QStringList weekdayNames(Qt::DayOfWeek weekStart);

    // Moves the keyboard focus from the day by the number of days to the nearest cell that may be chosen in
    // that direction; false when there is none.
    bool moveFocus(QDate from, int days);

Q_SIGNALS:
    void dayChosen(QDate date);

private:
    NuvoMonthCalendarOptions m_options;
    QDate m_month;
    int m_rows = 0;
    QGridLayout *m_days = nullptr;
    QList<QAbstractButton *> m_cells;
};
