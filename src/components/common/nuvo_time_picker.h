#pragma once

#include "components/common/nuvo_dialog.h"

#include <QTime>

#include <qcoro/qcorotask.h>

#include <optional>

class QSpinBox;

// The time picker dialog in the app's palette: the title, hour and minute fields on the pale accent with
// accent digits (any minute can be picked), "取消" and "确定".
class NuvoTimePickerDialog final : public NuvoDialog {
    Q_OBJECT

public:
    NuvoTimePickerDialog(QWidget *anchor, const QString &title, QTime initial);

    [[nodiscard]] QSpinBox *hourField() const { return m_hour; }
    [[nodiscard]] QSpinBox *minuteField() const { return m_minute; }
    [[nodiscard]] std::optional<QTime> confirmedTime() const { return m_confirmed; }

private:
    QSpinBox *m_hour = nullptr;
    QSpinBox *m_minute = nullptr;
    std::optional<QTime> m_confirmed;
};

// Resolves with the picked time of day (hour and minute), or none when cancelled or dismissed.
[[nodiscard]] QCoro::Task<std::optional<QTime>> showNuvoTimePicker(QWidget *context, QString title, QTime initial);
