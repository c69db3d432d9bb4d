/*
 * Styles a push button from the app bar style and, through its fixed size policy, holds it at the
 * size hint measured from its label.
 */
#include "components/common/nuvo_app_bar_text_action.h"

#include "components/common/nuvo_app_bar_style.h"

#include <QFontMetrics>

#include <algorithm>

NuvoAppBarTextAction::NuvoAppBarTextAction(const QString &label, QWidget *parent)
    : QPushButton(label, parent)
{
    const NuvoAppBarStyle &style = NuvoAppBarStyle::standard();
    setStyleSheet(style.textActionStyleSheet());
    QFont f = font();
    f.setPixelSize(style.actionFontSize);
    f.setWeight(QFont::Weight(style.actionFontWeight));
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize NuvoAppBarTextAction::sizeHint() const
{
    const NuvoAppBarStyle &style = NuvoAppBarStyle::standard();
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text()) + 2 * style.actionHorizontalPadding;
    // A short label still gets actionMinWidth: with a minimum of 64, a 40 px label and 8 px
    // padding give 64, not 56.
    return { std::max(style.actionMinWidth, textWidth), style.actionMinHeight };
}

QSize NuvoAppBarTextAction::minimumSizeHint() const
{
    return sizeHint();
}
