#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

// One text role of the theme: the font (platform family, pixel size, weight), its colour, and an optional
// line height as a multiple of the font size.
struct NuvoTextStyle final {
    QFont font;
    QColor color;
    std::optional<qreal> lineHeight;

    [[nodiscard]] static NuvoTextStyle make(const QFont &base, int pixelSize, int weight, const QColor &color,
        std::optional<qreal> lineHeight = std::nullopt);

    [[nodiscard]] int pixelSize() const { return font.pixelSize(); }
    [[nodiscard]] int weight() const { return int(font.weight()); }
    // Distance between two baselines in pixels: the line height when set, else the font's own spacing.
    [[nodiscard]] qreal lineSpacing() const;
    // The plain text escaped as rich text whose lines are lineSpacing() apart, for labels that wrap.
    [[nodiscard]] QString richText(const QString &plain) const;
    // "font-size: 14px; font-weight: 500; color: ...;" for style sheets.
    [[nodiscard]] QString styleSheet() const;
};

enum class NuvoTextRole {
    DisplayLarge,
    HeadlineMedium,
    TitleLarge,
    TitleMedium,
    BodyLarge,
    BodyMedium,
    BodySmall,
    LabelLarge,
    LabelMedium,
    LabelSmall,
};
