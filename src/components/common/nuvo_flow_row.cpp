#include "components/common/nuvo_flow_row.h"

#include <algorithm>

NuvoFlowRow::NuvoFlowRow(int gap, QWidget *parent)
    : QWidget(parent)
    , m_gap(gap)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void NuvoFlowRow::addItem(QWidget *item)
{
    item->setParent(this);
    m_items.append(item);
    item->show();
    updateGeometry();
}

void NuvoFlowRow::setItems(const QList<QWidget *> &items)
{
    for (QWidget *old : std::as_const(m_items)) {
        old->hide();
        old->deleteLater();
    }
    m_items.clear();
    for (QWidget *item : items) {
        item->setParent(this);
        m_items.append(item);
        item->show();
    }
    arrange(width(), true);
    updateGeometry();
}

int NuvoFlowRow::arrange(int width, bool apply) const
{
    if (m_items.isEmpty())
        return 0;
    const QMargins margins = contentsMargins();
    const int left = margins.left();
    const int room = std::max(width - margins.left() - margins.right(), 1);
    int x = left;
    int y = margins.top();
    int rowHeight = 0;
    for (QWidget *item : m_items) {
        // An item given a fixed width keeps it (the creator-settings chips share one width).
        const QSize size = item->sizeHint()
                               .expandedTo(item->minimumSize())
                               .boundedTo(item->maximumSize())
                               .boundedTo(QSize(room, QWIDGETSIZE_MAX));
        if (x > left && x + size.width() > left + room) {
            x = left;
            y += rowHeight + m_gap;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + m_gap;
        rowHeight = std::max(rowHeight, size.height());
    }
    return y + rowHeight + margins.bottom();
}

int NuvoFlowRow::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize NuvoFlowRow::sizeHint() const
{
    // Before the first layout there is no width yet; a phone-wide column is a fair guess.
    constexpr int kUnlaidWidth = 320;
    const int width = this->width() > 0 ? this->width() : kUnlaidWidth;
    return QSize(width, heightForWidth(width));
}

QSize NuvoFlowRow::minimumSizeHint() const
{
    return QSize(0, heightForWidth(width()));
}

void NuvoFlowRow::resizeEvent(QResizeEvent *)
{
    arrange(width(), true);
    // A parent that caps its height at its size hint (a card) reads the rows' height at the new width only when
    // asked again.
    if (height() != heightForWidth(width()))
        updateGeometry();
}
