#pragma once

#include "utils/instant.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class Clock;
class QWidget;

struct CompanionTextDialogOptions final {
    QString label = QStringLiteral("请填写说明");
    // 12 for a number, else 1000, when none.
    std::optional<int> maxLength;
    // A number with a decimal point instead of lines of text.
    bool numeric = false;
};

// A dialog with one text field and a counter: "返回" gives none, "确认" the trimmed text (it does nothing while
// the trimmed text is empty).
[[nodiscard]] QCoro::Task<std::optional<QString>> companionTextDialog(
    QWidget *context, QString title, CompanionTextDialogOptions options = {});

// A Beijing date (today to a year ahead; initial's date, else tomorrow) then a time ("选择时间"; initial's,
// else 09:00), returned as the instant of that Beijing wall time; none when either is cancelled or context
// went away. initial is an instant; its Beijing wall time is what the pickers start at.
[[nodiscard]] QCoro::Task<std::optional<Instant>> companionPickTime(
    QWidget *context, Clock &clock, std::optional<Instant> initial = std::nullopt);

// The instant of a Beijing wall time (UTC+8 whatever the machine's zone).
[[nodiscard]] Instant companionInstantOfBeijing(QDate date, QTime time);
