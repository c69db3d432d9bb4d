/*
 * Builds a bottom sheet of options in one pass in its constructor and reports the tapped row by
 * index. The content is a column of handle, title and a scroll area over the option rows, handed
 * to setContent() once complete so that the sheet is measured with its rows in place. Row handlers
 * call finish() with their position, so the rows must stay in the order of the given options:
 * showNuvoChoiceSheet() uses that index to look up the value.
 */
#include "components/common/nuvo_choice_sheet.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_menu_style.h"
#include "constants/theme/nuvo_css.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The bar has a fixed size and is centred by the row's layout, while the row itself may stretch to
// the sheet's width.
QWidget *handle(QWidget *parent)
{
    const NuvoMenuStyle &style = NuvoMenuStyle::standard();
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, style.handleTopGap, 0, 0);
    auto *bar = new QFrame(row);
    bar->setFixedSize(style.handleWidth, style.handleHeight);
    bar->setStyleSheet(QStringLiteral("background-color: %1; border-radius: %2px;")
                           .arg(nuvoCssColor(style.divider))
                           .arg(style.handleRadius));
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    return row;
}

} // namespace

NuvoChoiceSheet::NuvoChoiceSheet(QWidget *anchor, const QString &title, const QList<Option> &options)
    : NuvoBottomSheet(anchor, NuvoMenuStyle::standard().surface, NuvoMenuStyle::standard().sheetBarrier,
          NuvoMenuStyle::standard().sheetCornerRadius, NuvoMenuStyle::standard().sheetMaxHeightFraction)
{
    const NuvoMenuStyle &style = NuvoMenuStyle::standard();
    setObjectName(QStringLiteral("nuvo-choice-sheet"));
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(handle(content));
    auto *titleLabel = new NuvoLabel(title, content);
    titleLabel->setObjectName(QStringLiteral("nuvo-choice-title"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setFont(style.sheetTitle.font);
    titleLabel->setStyleSheet(QStringLiteral("color: %1; padding: %2px;")
                                  .arg(nuvoCssColor(style.sheetTitle.color))
                                  .arg(style.titlePadding));
    layout->addWidget(titleLabel);

    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(style.optionsHorizontalPadding, 0, style.optionsHorizontalPadding, style.optionsBottomPadding);
    rows->setSpacing(0);
    for (int i = 0; i < options.size(); ++i) {
        const Option &option = options.at(i);
        // Dividers go between rows only, so three options get two and a single option gets none.
        if (i > 0) {
            auto *divider = new QFrame(list);
            divider->setFixedHeight(style.dividerHeight);
            divider->setStyleSheet(QStringLiteral("background-color: %1;").arg(nuvoCssColor(style.divider)));
            rows->addWidget(divider);
        }
        auto *row = new QPushButton(list);
        row->setObjectName(QStringLiteral("nuvo-choice-option"));
        // The rows share no button group, so several can be marked at once, as happens when
        // showNuvoChoiceSheet() finds equal values.
        row->setCheckable(true);
        row->setChecked(option.selected);
        // The button has no text of its own, so assistive tools get the label from here.
        row->setAccessibleName(option.label);
        // QPushButton sizes itself by its own text and icon, not by the layout inside it, so this
        // minimum keeps room for the label and the circle.
        row->setMinimumHeight(style.optionMinHeight);
        row->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 0; }"));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *label = new NuvoLabel(option.label, row);
        label->setFont(style.optionLabel.font);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.optionLabel.color)));
        // Lets presses on the text reach the row button as if the label were not there.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        rowLayout->addWidget(label, 1);
        auto *icon = new NuvoLabel(row);
        icon->setObjectName(option.selected ? QStringLiteral("nuvo-choice-checked") : QStringLiteral("nuvo-choice-unchecked"));
        icon->setPixmap(NuvoIcons::icon(option.selected ? NuvoIconShape::CheckCircle : NuvoIconShape::RadioCircle,
            option.selected ? style.accent : style.divider, style.optionIconSize)
                            .pixmap(style.optionIconSize, style.optionIconSize));
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        rowLayout->addWidget(icon);
        // The index is captured by value, as i moves on: tapping the second row finishes with 1.
        connect(row, &QPushButton::clicked, this, [this, i] { finish(i); });
        rows->addWidget(row);
    }
    auto *scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The selector also covers the list inside the viewport, so the sheet's own colour shows
    // behind the rows.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(list);
    // The list shrinks to its content; the sheet's height limit makes it scroll.
    scroll->setMinimumHeight(0);
    scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    layout->addWidget(scroll);
    setContent(content);
}
