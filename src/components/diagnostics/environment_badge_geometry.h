#pragma once

#include <QMargins>
#include <QPointF>
#include <QSizeF>

// Where the environment badge may rest and be dragged, from the space the host has. Recomputed on every
// layout: window size, safe-area insets, the keyboard inset and the text scale (1 on a default desktop).
struct EnvironmentBadgeGeometry final {
    QSizeF badge;
    qreal minX = 0;
    qreal maxX = 0;
    qreal minY = 0;
    qreal maxY = 0;

    struct Input {
        QSizeF available;
        QMarginsF insets;
        qreal keyboardInset = 0;
        qreal textScale = 1;
    };

    [[nodiscard]] static EnvironmentBadgeGeometry compute(const Input &input);

    // The resting place at the docked edge and height fraction (0 top, 1 bottom).
    [[nodiscard]] QPointF resting(bool dockRight, qreal fraction) const;
    [[nodiscard]] QPointF clamp(const QPointF &position) const;
    // Where a drag that ended at position docks: the nearer half decides the edge.
    [[nodiscard]] bool docksRight(const QPointF &position) const;
    [[nodiscard]] qreal fractionOf(const QPointF &position) const;
};
