#include "pages/auth/interest_tag_flow.h"

#include <algorithm>

InterestTagFlow::InterestTagFlow(int gap, QWidget *parent)
    : QWidget(parent)
    , m_gap(gap)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void InterestTagFlow::addTag(QWidget *tag)
{
    tag->setParent(this);
    m_tags.append(tag);
    tag->show();
    updateGeometry();
}

int InterestTagFlow::arrange(int width, bool apply) const
{
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (QWidget *tag : m_tags) {
        // A tag given a fixed width keeps it (the creator-settings chips share one width).
        const QSize size = tag->sizeHint()
                               .expandedTo(tag->minimumSize())
                               .boundedTo(tag->maximumSize())
                               .boundedTo(QSize(std::max(width, 1), QWIDGETSIZE_MAX));
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += rowHeight + m_gap;
            rowHeight = 0;
        }
        if (apply)
            tag->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + m_gap;
        rowHeight = std::max(rowHeight, size.height());
    }
    return y + rowHeight;
}

int InterestTagFlow::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize InterestTagFlow::sizeHint() const
{
    // Before the first layout there is no width yet; a phone-wide column is a fair guess.
    constexpr int kUnlaidWidth = 320;
    const int width = this->width() > 0 ? this->width() : kUnlaidWidth;
    return QSize(width, heightForWidth(width));
}

QSize InterestTagFlow::minimumSizeHint() const
{
    return QSize(0, heightForWidth(width()));
}

void InterestTagFlow::resizeEvent(QResizeEvent *)
{
    arrange(width(), true);
    // A parent that caps its height at its size hint (a card) reads the rows' height at the new width only when
    // asked again.
    if (height() != heightForWidth(width()))
        updateGeometry();
}
