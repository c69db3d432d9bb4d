/*
 * Wraps a sliding tab strip in a painted background with a line along the bottom. Labels,
 * selection and controller are passed straight to the strip, and its tabSelected signal is passed
 * back out. The bar itself decides only the strip's options, which applyOptions() works out for
 * the current width mode.
 */
#include "components/common/nuvo_secondary_tab_bar.h"

#include "components/common/nuvo_sliding_tab_strip.h"
#include "components/common/nuvo_tab_style.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

NuvoSecondaryTabBar::NuvoSecondaryTabBar(const QStringList &labels, bool fillWidth, QWidget *parent)
    : QWidget(parent)
    , m_fillWidth(fillWidth)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    // The bottom margin keeps the strip off the line that paintEvent() draws there, since a child
    // would cover it.
    layout->setContentsMargins(0, 0, 0, NuvoTabStyle::standard().barBorderWidth);
    layout->setSpacing(0);
    m_strip = new NuvoSlidingTabStrip(this);
    layout->addWidget(m_strip);
    connect(m_strip, &NuvoSlidingTabStrip::tabSelected, this, &NuvoSecondaryTabBar::tabSelected);
    applyOptions();
    m_strip->setLabels(labels);
}

void NuvoSecondaryTabBar::setLabels(const QStringList &labels)
{
    m_strip->setLabels(labels);
}

void NuvoSecondaryTabBar::setSelectedIndex(int index)
{
    m_strip->setSelectedIndex(index);
}

int NuvoSecondaryTabBar::selectedIndex() const
{
    return m_strip->selectedIndex();
}

void NuvoSecondaryTabBar::setController(NuvoPageController *controller)
{
    m_strip->setController(controller);
}

void NuvoSecondaryTabBar::setFillWidth(bool fillWidth)
{
    if (fillWidth == m_fillWidth)
        return;
    m_fillWidth = fillWidth;
    applyOptions();
}

void NuvoSecondaryTabBar::paintEvent(QPaintEvent *)
{
    const NuvoTabStyle &style = NuvoTabStyle::standard();
    QPainter painter(this);
    painter.fillRect(rect(), style.barBackground);
    painter.fillRect(QRect(0, height() - style.barBorderWidth, width(), style.barBorderWidth), style.barBorder);
}

void NuvoSecondaryTabBar::applyOptions()
{
    const NuvoTabStyle &style = NuvoTabStyle::standard();
    // Starting from default options each time keeps settings of the other mode, such as
    // minTabWidth, from carrying over.
    NuvoTabStripOptions options;
    options.paddingLeft = style.barPadding;
    options.paddingRight = style.barPadding;
    options.fontSize = style.barFontSize;
    options.equalWidths = true;
    if (m_fillWidth) {
        // The height grows with the text but has a floor: a font size of 16, scale 1, line height
        // 1.5 and extra 20 would give 44, which wins over a minimum of 40.
        options.height = std::max<qreal>(
            style.fillMinHeight, style.barFontSize * options.textScale * style.fillLineHeight + style.fillExtraHeight);
        options.spacing = 0;
        options.fillWidth = true;
        options.indicatorWidth = style.fillIndicatorWidth;
    } else {
        options.height = style.barHeight;
        options.spacing = style.barSpacing;
        options.minTabWidth = style.barMinTabWidth;
    }
    m_strip->setOptions(options);
}
