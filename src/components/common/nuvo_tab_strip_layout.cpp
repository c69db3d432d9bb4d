/*
 * Turns label widths into tab positions, then interpolates the underline and label emphasis for
 * fractional page positions. compute() settles the widths first, then the total, then the left
 * edges, since each step needs the one before.
 */
#include "components/common/nuvo_tab_strip_layout.h"

#include "components/common/nuvo_tab_style.h"

#include <QtMath>

#include <algorithm>

NuvoTabStripLayout NuvoTabStripLayout::compute(
    const QList<qreal> &labelWidths, qreal maxWidth, const NuvoTabStripOptions &options)
{
    const NuvoTabStyle &style = NuvoTabStyle::standard();
    NuvoTabStripLayout layout;
    layout.m_widths = labelWidths;
    layout.m_indicatorWidth = options.indicatorWidth;
    layout.m_available = std::max<qreal>(0, maxWidth - options.paddingLeft - options.paddingRight);
    const qsizetype n = labelWidths.size();
    if (n == 0)
        return layout;
    // With more than three tabs, equalWidths and fillWidth have no effect and labels keep their
    // natural widths.
    const bool grouped = n <= kMaxGroupedTabs;
    const qreal widest = *std::max_element(labelWidths.begin(), labelWidths.end());

    if (options.equalWidths && grouped && options.minTabWidth) {
        const qreal equal = std::max(*options.minTabWidth * options.textScale, widest);
        std::fill(layout.m_widths.begin(), layout.m_widths.end(), equal);
    }
    if (options.fillWidth && grouped) {
        const qreal current = *std::max_element(layout.m_widths.begin(), layout.m_widths.end());
        const qreal share = (layout.m_available - options.spacing * qreal(n - 1)) / qreal(n);
        // Three tabs in 328 px with spacing 24 have a share of about 93.3; a widest label of 60
        // needs 76, so the share wins. A widest label of 100 needs 116, and the row then exceeds
        // 328 and scrolls.
        const qreal fill = std::max({ qreal(style.fillMinTabWidth), current + style.fillLabelAllowance, share });
        std::fill(layout.m_widths.begin(), layout.m_widths.end(), fill);
    }

    qreal total = options.spacing * qreal(n - 1);
    for (qreal w : layout.m_widths)
        total += w;
    layout.m_total = total;

    qreal x = options.equalWidths && grouped && total <= layout.m_available ? (layout.m_available - total) / 2 : 0;
    layout.m_lefts.reserve(n);
    for (qreal w : layout.m_widths) {
        layout.m_lefts.append(x);
        x += w + options.spacing;
    }
    return layout;
}

qreal NuvoTabStripLayout::clampPosition(qreal position) const
{
    if (count() == 0)
        return 0;
    return std::clamp<qreal>(position, 0, qreal(count() - 1));
}

// At position 1.25, tab 1 gets 0.75, tab 2 gets 0.25 and the others 0.
qreal NuvoTabStripLayout::emphasis(qreal position, qsizetype index)
{
    return std::clamp<qreal>(1 - std::abs(position - qreal(index)), 0, 1);
}

NuvoTabStripLayout::Indicator NuvoTabStripLayout::indicator(qreal position) const
{
    if (count() == 0)
        return {};
    const qreal p = clampPosition(position);
    const qsizetype a = std::clamp<qsizetype>(qsizetype(std::floor(p)), 0, count() - 1);
    const qsizetype b = std::clamp<qsizetype>(qsizetype(std::ceil(p)), 0, count() - 1);
    // At position 1.25 between widths 40 and 80, the line is 50 wide before the indicatorWidth
    // cap. On a whole position both neighbours are the same tab and t is 0.
    const qreal t = p - qreal(a);
    Indicator indicator;
    indicator.width = width(a) + (width(b) - width(a)) * t;
    if (m_indicatorWidth && *m_indicatorWidth < indicator.width)
        indicator.width = *m_indicatorWidth;
    indicator.centre = centre(a) + (centre(b) - centre(a)) * t;
    return indicator;
}
