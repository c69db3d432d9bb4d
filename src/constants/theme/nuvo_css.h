#pragma once

#include <QColor>
#include <QString>

// The one way a colour goes into a style sheet. "#rrggbb" is opaque, so translucent tokens are written as rgba()
// with an alpha of 0-255; Qt reads an rgba() alpha of at most 1 as a fraction (so "1" would be opaque), and an
// alpha of 1 is written as the fraction Qt scales back to 1.
[[nodiscard]] inline QString nuvoCssColor(const QColor &color)
{
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha() == 1 ? QStringLiteral("0.004") : QString::number(color.alpha()));
}

// The colour with its alpha set to opacity (0 to 1).
[[nodiscard]] inline QColor nuvoWithAlpha(QColor color, qreal opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}
