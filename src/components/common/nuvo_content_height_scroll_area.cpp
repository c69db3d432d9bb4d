/*
 * Reports the inner widget's own height as the scroll area's, at a given width when that widget's
 * height depends on it, and falls back to QScrollArea while no widget is set.
 */
#include "components/common/nuvo_content_height_scroll_area.h"

NuvoContentHeightScrollArea::NuvoContentHeightScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int NuvoContentHeightScrollArea::heightForWidth(int width) const
{
    if (!widget())
        return QScrollArea::heightForWidth(width);
    return widget()->hasHeightForWidth() ? widget()->heightForWidth(width) : widget()->sizeHint().height();
}

QSize NuvoContentHeightScrollArea::sizeHint() const
{
    return widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
}
