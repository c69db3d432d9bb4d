/*
 * Declares a bottom sheet for choosing a birthday, normally used through pick, with accessors that
 * expose its state and wheels.
 */
#pragma once

#include "components/mine/mine_bottom_sheet.h"
#include "viewmodels/mine/birthday_selection.h"

#include <QDate>

#include <optional>

class MineWheelColumn;

// "选择生日": year, month and day wheels from 1 January 1900 up to the latest date; closes with the date chosen.
class BirthdayPickerSheet final : public MineBottomSheet {
    Q_OBJECT

public:
    BirthdayPickerSheet(QWidget *anchor, const QDate &initial, const QDate &latest);

    // Yields nothing when the sheet finishes without a result.
    [[nodiscard]] static QCoro::Task<std::optional<QDate>> pick(QWidget *anchor, QDate initial, QDate latest);

    [[nodiscard]] const BirthdaySelection &selection() const { return m_selection; }
    [[nodiscard]] MineWheelColumn *yearWheel() const { return m_years; }
    [[nodiscard]] MineWheelColumn *monthWheel() const { return m_months; }
    [[nodiscard]] MineWheelColumn *dayWheel() const { return m_days; }

private:
    void render();

    // Holds the date; the wheels are refilled from it.
    BirthdaySelection m_selection;
    // Not owned through these pointers: the row layout gives the wheels their Qt parent.
    MineWheelColumn *m_years = nullptr;
    MineWheelColumn *m_months = nullptr;
    MineWheelColumn *m_days = nullptr;
};
