#pragma once

#include <QColor>
#include <QString>

// Style sheets read "#rrggbb" as opaque, so translucent tokens are written as rgba() with an alpha of 0-255.
[[nodiscard]] inline QString nuvoCssColor(const QColor &color)
{
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// The colour with its alpha set to opacity (0 to 1).
[[nodiscard]] inline QColor nuvoWithAlpha(QColor color, qreal opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}
