#pragma once

#include "components/common/nuvo_date_picker_calendar.h"
#include "components/common/nuvo_dialog.h"

#include <QDate>
#include <QLocale>

#include <qcoro/qcorotask.h>

#include <optional>

// The date picker dialog in the app's palette: a pale accent header with the chosen date, the kit's month calendar
// (weeks from Monday) limited to [first, last] (calendar days, the others drawn disabled), "取消" and "确定".
class NuvoDatePickerDialog final : public NuvoDialog {
    Q_OBJECT

public:
    NuvoDatePickerDialog(QWidget *anchor, QDate first, QDate initial, QDate last, std::optional<QLocale> locale);

    [[nodiscard]] NuvoDatePickerCalendar *calendar() const { return m_calendar; }
    // The date confirmed with "确定", or none.
    [[nodiscard]] std::optional<QDate> confirmedDate() const { return m_confirmed; }

private:
    NuvoDatePickerCalendar *m_calendar = nullptr;
    std::optional<QDate> m_confirmed;
};

// Resolves with the picked date, or none when cancelled or dismissed.
[[nodiscard]] QCoro::Task<std::optional<QDate>> showNuvoDatePicker(
    QWidget *context, QDate first, QDate initial, QDate last, std::optional<QLocale> locale = std::nullopt);
