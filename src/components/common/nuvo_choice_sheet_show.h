#pragma once

#include "components/common/nuvo_choice_sheet.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// One option of the choice sheet.
template<typename T> struct NuvoChoice final {
    T value;
    QString label;
};

// Opens the choice sheet and resolves with the tapped option's value, or none when dismissed. Every
// option whose value equals selected is marked.
template<typename T>
QCoro::Task<std::optional<T>> showNuvoChoiceSheet(
    QWidget *context, QList<NuvoChoice<T>> options, QString title, std::optional<T> selected = std::nullopt)
{
    QList<NuvoChoiceSheet::Option> rows;
    for (const NuvoChoice<T> &option : options)
        rows.append(NuvoChoiceSheet::Option { option.label, selected.has_value() && option.value == *selected });
    auto *sheet = new NuvoChoiceSheet(context, title, rows);
    const std::optional<int> chosen = co_await sheet->result();
    if (!chosen || *chosen < 0 || *chosen >= options.size())
        co_return std::nullopt;
    co_return options.at(*chosen).value;
}
