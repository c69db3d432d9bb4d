/*
 * Supplies the pickers' shared look: one style filled from the light theme at first use, style
 * sheets for the two buttons, and a ready button row. The style sheets are worked out from the
 * metrics at each call, so a changed copy of the style gives matching buttons. buildButtonRow()
 * applies both sheets and ties the callbacks to the parent widget.
 */
#include "components/common/nuvo_picker_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QPushButton>

QString NuvoPickerStyle::cancelButtonStyleSheet() const
{
    // In a style sheet min-width and min-height cover the content only, so padding and border are
    // taken off the wanted size. Width: 64 - 24 = 40 of content, plus 2 * 11 padding and 2 * 1
    // border, is 64 again. The padding is one less than the metric to make room for the border.
    // Each arg() fills the lowest numbers left, so the calls must follow the placeholders' order.
    return QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                          " min-width: %5px; min-height: %6px; font-size: %7px; font-weight: %8;"
                          " padding: %9px %10px; }")
        .arg(nuvoCssColor(background), nuvoCssColor(muted), nuvoCssColor(outline))
        .arg(buttonRadius)
        .arg(buttonMinWidth - 2 * timeButtonHorizontalPadding)
        .arg(buttonMinHeight - 2 * timeButtonVerticalPadding)
        .arg(buttonFontSize)
        .arg(buttonFontWeight)
        .arg(timeButtonVerticalPadding - 1)
        .arg(timeButtonHorizontalPadding - 1);
}

QString NuvoPickerStyle::confirmButtonStyleSheet() const
{
    // No border here, so the padding is used whole: 40 + 2 * 12 = 64 wide and 20 + 2 * 10 = 40
    // high, the same minimum as the cancel button.
    return QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; border-radius: %3px;"
                          " min-width: %4px; min-height: %5px; font-size: %6px; font-weight: %7;"
                          " padding: %8px %9px; }")
        .arg(nuvoCssColor(accent), nuvoCssColor(onAccent))
        .arg(buttonRadius)
        .arg(buttonMinWidth - 2 * timeButtonHorizontalPadding)
        .arg(buttonMinHeight - 2 * timeButtonVerticalPadding)
        .arg(buttonFontSize)
        .arg(buttonFontWeight)
        .arg(timeButtonVerticalPadding)
        .arg(timeButtonHorizontalPadding);
}

const NuvoPickerStyle &NuvoPickerStyle::standard()
{
    static const NuvoPickerStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        NuvoPickerStyle s;
        s.accent = c.accent;
        s.onAccent = c.onAccent;
        s.text = c.text;
        s.muted = c.muted;
        s.outline = c.outline;
        s.background = c.background;
        s.surface = c.surface;
        s.headerBackground = c.accentPale;
        s.header = NuvoTextStyle::make(base, 16, 600, c.text);
        s.timeDigits = NuvoTextStyle::make(base, 28, 600, c.accent);
        s.monthTitle = NuvoTextStyle::make(base, 16, 600, c.text);
        return s;
    }();
    return style;
}

QHBoxLayout *NuvoPickerStyle::buildButtonRow(QWidget *parent, std::function<void()> onCancel,
                                             std::function<void()> onConfirm) const
{
    // The layout is returned without a parent, so the caller must add it to one. The buttons
    // already belong to the parent widget.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("取消"), parent);
    cancel->setStyleSheet(cancelButtonStyleSheet());
    auto *confirm = new QPushButton(QStringLiteral("确定"), parent);
    confirm->setStyleSheet(confirmButtonStyleSheet());
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    // With parent as the context, neither callback runs once that widget is destroyed.
    QObject::connect(cancel, &QPushButton::clicked, parent, std::move(onCancel));
    QObject::connect(confirm, &QPushButton::clicked, parent, std::move(onConfirm));
    return buttons;
}
