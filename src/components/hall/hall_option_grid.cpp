/*
 * Arranges option chips in equal columns and derives its height from its width. cellWidth()
 * measures the widest label, columnsFor() turns that into a column count, and both
 * heightForWidth() and relayout() use the two, so the reported height matches the placed rows.
 */
#include "components/hall/hall_option_grid.h"

#include "components/hall/hall_filter_style.h"
#include "components/hall/hall_option_chip.h"

#include <QFontMetrics>

#include <algorithm>

HallOptionGrid::HallOptionGrid(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void HallOptionGrid::setChips(const QList<HallOptionChip *> &chips)
{
    // The old chips are destroyed at once, so the new list must not contain any chip the grid
    // already holds.
    qDeleteAll(m_chips);
    m_chips = chips;
    for (HallOptionChip *chip : std::as_const(m_chips)) {
        chip->setParent(this);
        chip->show();
    }
    updateGeometry();
    relayout();
}

int HallOptionGrid::columnsFor(int availableWidth, int cellWidth)
{
    const int gap = HallFilterStyle::standard().chipGap;
    // The last column has no gap after it, so one gap is added to the width: 300 px with cells of
    // 72 gives 308 / 80 = 3 columns, 312 px gives exactly 4. The lower bound of 1 prevents a
    // division by zero.
    const int columns = (availableWidth + gap) / std::max(1, cellWidth + gap);
    return std::clamp(columns, 1, HallFilterStyle::standard().maxColumns);
}

int HallOptionGrid::cellWidth() const
{
    const HallFilterStyle &s = HallFilterStyle::standard();
    // The application font's scale follows the user's text size.
    const QFontMetrics metrics(s.chipLabel.font);
    int widest = 0;
    for (const HallOptionChip *chip : m_chips)
        widest = std::max(widest, metrics.horizontalAdvance(chip->text()));
    return std::max(s.chipMinWidth, widest + s.chipPadding);
}

int HallOptionGrid::heightForWidth(int width) const
{
    if (m_chips.isEmpty())
        return 0;
    const HallFilterStyle &s = HallFilterStyle::standard();
    const int columns = columnsFor(width, cellWidth());
    // Rounds up: 5 chips in 4 columns give (5 + 3) / 4 = 2 rows, hence 2 × 44 + 8 = 96 px.
    const int rows = (int(m_chips.size()) + columns - 1) / columns;
    return rows * s.chipMinHeight + (rows - 1) * s.chipGap;
}

QSize HallOptionGrid::sizeHint() const
{
    const int width = cellWidth() * 4 + HallFilterStyle::standard().chipGap * 3;
    return { width, heightForWidth(width) };
}

QSize HallOptionGrid::minimumSizeHint() const
{
    // Scroll areas ask for no height-for-width: the height of the rows at the width the grid has now.
    return { cellWidth(), heightForWidth(std::max(width(), cellWidth())) };
}

void HallOptionGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // minimumSizeHint() depends on the current width, so the layout has to ask again when the new
    // width needs another height.
    if (heightForWidth(width()) != height())
        updateGeometry();
    relayout();
}

void HallOptionGrid::relayout()
{
    const HallFilterStyle &s = HallFilterStyle::standard();
    const int columns = columnsFor(width(), cellWidth());
    const qreal cell = qreal(width() - (columns - 1) * s.chipGap) / columns;
    for (int i = 0; i < m_chips.size(); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        // Both edges are rounded from the exact position, so errors do not add up and the last
        // cell ends at the grid's edge. With 302 px and 3 columns a cell is 95.33 wide, and the
        // cells span 0–95, 103–199 and 207–302.
        const int left = qRound(column * (cell + s.chipGap));
        const int right = qRound(column * (cell + s.chipGap) + cell);
        m_chips[i]->setGeometry(left, row * (s.chipMinHeight + s.chipGap), right - left, s.chipMinHeight);
    }
}
