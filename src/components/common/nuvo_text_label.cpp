#include "components/common/nuvo_text_label.h"

#include "constants/theme/nuvo_text_style.h"

#include <QLabel>

QLabel *nuvoTextLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(style.font);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("background: transparent; ") + style.styleSheet());
    return label;
}
