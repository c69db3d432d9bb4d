#pragma once

#include <QSize>

class QAbstractButton;

// Sizing-only button style of the compact follow buttons: callers keep their own colours and padding and
// merge this in. One unit of visual density is 4 logical pixels.
struct NuvoButtonSizing final {
    static constexpr qreal kDensityStep = 4;

    qreal minWidth = 0;
    qreal minHeight = 32;
    qreal horizontalDensity = 0;
    qreal verticalDensity = 0;
    // The tap target is the button's own box: no extra margin around it.
    bool shrinkTapTarget = true;

    // The minimum size after density: width minWidth + 4 * horizontalDensity, never below 0.
    [[nodiscard]] QSize minimumSize() const;
    // Added to each side's horizontal padding by the density (negative when compact).
    [[nodiscard]] qreal horizontalPaddingAdjustment() const { return horizontalDensity * kDensityStep; }
    void applyTo(QAbstractButton *button) const;
};
