#pragma once

#include <QDate>
#include <QList>

// The year, month and day wheels of the birthday picker: from 1 January 1900 up to a latest date, each wheel
// offering only what that range allows for the wheels above it. A higher wheel that moves clamps the ones below.
class BirthdaySelection final {
public:
    BirthdaySelection(const QDate &initial, const QDate &latest);

    [[nodiscard]] int year() const { return m_year; }
    [[nodiscard]] int month() const { return m_month; }
    [[nodiscard]] int day() const { return m_day; }
    [[nodiscard]] QDate date() const { return QDate(m_year, m_month, m_day); }

    [[nodiscard]] QList<int> years() const;
    [[nodiscard]] int monthCount() const;
    [[nodiscard]] int dayCount() const;

    // Wheel positions, 0 at the first item.
    void selectYear(int index);
    void selectMonth(int index);
    void selectDay(int index);

private:
    [[nodiscard]] int daysIn(int year, int month) const;

    QDate m_latest;
    int m_year = 1900;
    int m_month = 1;
    int m_day = 1;
};
