/*
 * Makes the line edit and the button row of a sheet that asks for a text. controller creates the
 * edit as a child of the sheet and hands out the same one afterwards; the buttons end the sheet by
 * two routes, cancel through finish without a result and confirm through the close callback.
 */
#include "components/common/text_input_bottom_sheet.h"

#include "components/common/nuvo_menu_style.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/text.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

QColor NuvoTextInputSheet::defaultBarrier()
{
    return NuvoMenuStyle::standard().sheetBarrier;
}

NuvoTextInputSheet::NuvoTextInputSheet(
    QWidget *anchor, const QString &initialText, QColor background, QColor barrier, int topCornerRadius)
    : NuvoBottomSheet(anchor, background, barrier, topCornerRadius, 1.0)
    , m_initialText(initialText)
{
    setObjectName(QStringLiteral("nuvo-text-input-sheet"));
}

QLineEdit *NuvoTextInputSheet::controller()
{
    if (!m_controller) {
        m_controller = new QLineEdit(m_initialText, this);
        m_controller->setCursorPosition(int(m_initialText.size()));
    }
    return m_controller;
}

QHBoxLayout *textInputSheetButtons(NuvoTextInputSheet *sheet, QLineEdit *field, std::function<void(QString)> close,
    QWidget *content, const TextInputSheetButtons &buttons)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(buttons.spacing);
    auto *cancel = new QPushButton(QStringLiteral("取消"), content);
    cancel->setObjectName(buttons.cancelKey);
    NuvoTheme::setButtonKind(cancel, NuvoButtonKind::Outlined);
    auto *confirm = new QPushButton(buttons.confirmText, content);
    confirm->setObjectName(buttons.confirmKey);
    NuvoTheme::setButtonKind(confirm, NuvoButtonKind::Filled);
    for (QPushButton *button : { cancel, confirm }) {
        button->setFixedHeight(buttons.height);
        row->addWidget(button, 1);
    }
    const QPointer<NuvoTextInputSheet> open(sheet);
    QObject::connect(cancel, &QPushButton::clicked, content, [open] {
        // The sheet may have finished or been destroyed by the time of the click; this keeps it
        // from being finished twice.
        if (open && !open->isFinished())
            open->finish(std::nullopt);
    });
    // A blank field closes with an empty string, which differs from the missing result of a
    // cancel. The field is a plain pointer and must live as long as the button can be clicked.
    QObject::connect(confirm, &QPushButton::clicked, content, [field, close] { close(Text::trim(field->text())); });
    return row;
}
