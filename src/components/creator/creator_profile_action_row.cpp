#include "components/creator/creator_profile_action_row.h"

#include "components/creator/creator_detail_style.h"

#include <QEvent>

namespace {

// A button is laid out at least at its minimum size: setGeometry widens a narrower rectangle to it, so a
// button placed at a smaller hint would run past the row's right edge.
QSize creatorActionSize(const QWidget *button)
{
    return button->sizeHint().expandedTo(button->minimumSize()).boundedTo(button->maximumSize());
}

} // namespace

CreatorProfileActionRow::CreatorProfileActionRow(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CreatorProfileActionRow::addButton(QWidget *button)
{
    button->setParent(this);
    m_buttons.append(button);
    updateGeometry();
}

int CreatorProfileActionRow::arrange(int width, bool apply) const
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    const int room = std::max(0, width - s.actionLeftRoom);
    // Rows of buttons, each as wide as fits in the room (at least one button).
    QList<QList<QWidget *>> rows;
    int used = 0;
    for (QWidget *button : m_buttons) {
        if (button->isHidden())
            continue;
        const int w = creatorActionSize(button).width();
        if (rows.isEmpty() || (used > 0 && used + s.actionGap + w > room)) {
            rows.append(QList<QWidget *>());
            used = 0;
        }
        used += (used > 0 ? s.actionGap : 0) + w;
        rows.last().append(button);
    }
    int y = 0;
    for (const QList<QWidget *> &row : rows) {
        int rowWidth = 0;
        int rowHeight = 0;
        for (QWidget *button : row) {
            const QSize size = creatorActionSize(button);
            rowWidth += (rowWidth > 0 ? s.actionGap : 0) + size.width();
            rowHeight = std::max(rowHeight, size.height());
        }
        int x = width - rowWidth;
        for (QWidget *button : row) {
            const QSize hint = creatorActionSize(button);
            if (apply)
                button->setGeometry(x, y + (rowHeight - hint.height()) / 2, hint.width(), hint.height());
            x += hint.width() + s.actionGap;
        }
        y += rowHeight + s.rowGap;
    }
    return rows.isEmpty() ? 0 : y - s.rowGap;
}

int CreatorProfileActionRow::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize CreatorProfileActionRow::sizeHint() const
{
    const int w = std::max(width(), CreatorDetailStyle::standard().actionLeftRoom);
    return QSize(w, arrange(w, false));
}

QSize CreatorProfileActionRow::minimumSizeHint() const
{
    return QSize(0, heightForWidth(width()));
}

bool CreatorProfileActionRow::event(QEvent *event)
{
    // A pill shown, hidden or re-labelled asks its parent for a new layout.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        arrange(width(), true);
    }
    return QWidget::event(event);
}

void CreatorProfileActionRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(width(), true);
    if (height() != heightForWidth(width()))
        updateGeometry();
}
