/*
 * Builds a word-wrapping label, applying the style both as a font and as a style sheet; without a
 * parent, the caller owns it.
 */
#include "components/common/nuvo_text_label.h"

#include "components/common/nuvo_label.h"
#include "constants/theme/nuvo_text_style.h"

#include <QLabel>

QLabel *nuvoTextLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent)
{
    auto *label = new NuvoLabel(text, parent);
    label->setFont(style.font);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("background: transparent; ") + style.styleSheet());
    return label;
}
