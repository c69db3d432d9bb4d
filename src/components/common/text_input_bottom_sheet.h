#pragma once

#include "components/common/nuvo_bottom_sheet.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLineEdit;

// The sheet of showTextInputBottomSheet: it owns one line edit, pre-filled, with the caret at the end;
// the caller's content builder draws the field and buttons around it.
class NuvoTextInputSheet final : public NuvoBottomSheet {
    Q_OBJECT

public:
    NuvoTextInputSheet(QWidget *anchor, const QString &initialText, QColor background, QColor barrier, int topCornerRadius);

    // Made on first use: the initial text with a collapsed selection at its end (in UTF-16 units).
    [[nodiscard]] QLineEdit *controller();
    [[nodiscard]] static QColor defaultBarrier();

private:
    QString m_initialText;
    QPointer<QLineEdit> m_controller;
};

struct TextInputSheetOptions final {
    std::optional<QColor> barrierColor; // default: the sheet barrier of the theme
    QString initialText;
    int topCornerRadius = 0; // callers pass 16 or 24 for rounded sheets
};

struct TextInputSheetButtons final {
    QString cancelKey; // object names
    QString confirmKey;
    QString confirmText;
    int spacing = 0;
    int height = 0;
};

// The row under a text sheet's field: "取消" (outlined) beside the confirm button (filled), each half of it.
// "取消" closes the sheet without a result, as dismissing does; the confirm button closes it with the field's
// trimmed text. The buttons are made in content.
[[nodiscard]] QHBoxLayout *textInputSheetButtons(NuvoTextInputSheet *sheet, QLineEdit *field,
    std::function<void(QString)> close, QWidget *content, const TextInputSheetButtons &buttons);

// Opens a bottom sheet whose content the builder makes from the sheet and its line edit; the content
// closes the sheet with close(value). Resolves with that value, or none when dismissed.
template<typename T>
QCoro::Task<std::optional<T>> showTextInputBottomSheet(QWidget *context,
    std::function<QWidget *(NuvoTextInputSheet *sheet, QLineEdit *controller, std::function<void(T)> close)> builder,
    QColor background, TextInputSheetOptions options = {})
{
    auto *sheet = new NuvoTextInputSheet(context, options.initialText, background,
        options.barrierColor.value_or(NuvoTextInputSheet::defaultBarrier()), options.topCornerRadius);
    auto value = std::make_shared<std::optional<T>>();
    QPointer<NuvoTextInputSheet> guard(sheet);
    auto close = [guard, value](T result) {
        if (!guard || guard->isFinished())
            return;
        *value = std::move(result);
        guard->finish(0);
    };
    sheet->setContent(builder(sheet, sheet->controller(), close));
    const std::optional<int> closed = co_await sheet->result();
    if (!closed)
        co_return std::nullopt;
    co_return *value;
}
