#pragma once

#include <QPalette>
#include <QProxyStyle>

#include <vector>

// The application's widget style: Fusion, whose scroll bars float over the content as a thin rounded handle
// while it scrolls or the pointer is over it, instead of taking a groove with arrows beside the content.
// A style sheet rule that names QScrollBar turns that back into a groove: the theme's sheet has none. Every popup
// menu it polishes gets the theme's rounded card for a window (nuvoPrepareMenuWindow).
class NuvoStyle final : public QProxyStyle {
public:
    NuvoStyle();

    [[nodiscard]] int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
        QStyleHintReturn *returnData = nullptr) const override;
    using QProxyStyle::polish;
    void polish(QWidget *widget) override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;

private:
    // A palette equal to this one that the style handed out before (the same identity every time), or this one.
    [[nodiscard]] QPalette sharedPalette(const QPalette &palette) const;

    mutable std::vector<QPalette> m_palettes;
};
