#pragma once

#include "components/common/nuvo_dialog.h"

#include <QDate>
#include <QLocale>

#include <qcoro/qcorotask.h>

#include <optional>

class QCalendarWidget;

// The date picker dialog in the app's palette: a pale accent header with the chosen date, a calendar
// limited to [first, last] (calendar days), "取消" and "确定".
class NuvoDatePickerDialog final : public NuvoDialog {
    Q_OBJECT

public:
    NuvoDatePickerDialog(QWidget *anchor, QDate first, QDate initial, QDate last, std::optional<QLocale> locale);

    [[nodiscard]] QCalendarWidget *calendar() const { return m_calendar; }
    // The date confirmed with "确定", or none.
    [[nodiscard]] std::optional<QDate> confirmedDate() const { return m_confirmed; }

private:
    QCalendarWidget *m_calendar = nullptr;
    std::optional<QDate> m_confirmed;
};

// Resolves with the picked date, or none when cancelled or dismissed.
[[nodiscard]] QCoro::Task<std::optional<QDate>> showNuvoDatePicker(
    QWidget *context, QDate first, QDate initial, QDate last, std::optional<QLocale> locale = std::nullopt);
