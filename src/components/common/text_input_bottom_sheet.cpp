#include "components/common/text_input_bottom_sheet.h"

#include "components/common/nuvo_menu_style.h"

#include <QLineEdit>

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
