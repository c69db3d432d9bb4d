/*
 * Turns a base size and a density into the minimum size set on a button.
 */
#include "constants/theme/nuvo_button_sizing.h"

#include <QAbstractButton>
#include <QtMath>

#include <algorithm>

QSize NuvoButtonSizing::minimumSize() const
{
    const qreal width = std::max<qreal>(0, minWidth + horizontalDensity * kDensityStep);
    const qreal height = std::max<qreal>(0, minHeight + verticalDensity * kDensityStep);
    // Rounded up so a fraction never shrinks the button: height 32 at density -0.3 is 30.8, giving
    // 31.
    return { qCeil(width), qCeil(height) };
}

void NuvoButtonSizing::applyTo(QAbstractButton *button) const
{
    if (!button)
        return;
    button->setMinimumSize(minimumSize());
    if (shrinkTapTarget)
        button->setContentsMargins(0, 0, 0, 0);
}
