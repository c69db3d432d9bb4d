#include "constants/theme/nuvo_text_style.h"

#include "constants/theme/nuvo_css.h"

#include <QFontMetricsF>

NuvoTextStyle NuvoTextStyle::make(
    const QFont &base, int pixelSize, int weight, const QColor &color, std::optional<qreal> lineHeight)
{
    NuvoTextStyle style;
    style.font = base;
    style.font.setPixelSize(pixelSize);
    style.font.setWeight(QFont::Weight(weight));
    style.color = color;
    style.lineHeight = lineHeight;
    return style;
}

qreal NuvoTextStyle::lineSpacing() const
{
    if (lineHeight)
        return *lineHeight * font.pixelSize();
    return QFontMetricsF(font).lineSpacing();
}

QString NuvoTextStyle::richText(const QString &plain) const
{
    QString escaped = plain.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    if (!lineHeight)
        return escaped;
    // Qt's rich text takes a fixed line height in pixels; a bare number would be a percentage of the
    // font's own line spacing, which is not what a multiple of the font size means.
    return QStringLiteral("<div style=\"line-height:%1px\">%2</div>")
        .arg(QString::number(lineSpacing(), 'f', 1), escaped);
}

QString NuvoTextStyle::styleSheet() const
{
    return QStringLiteral("font-size: %1px; font-weight: %2; color: %3;")
        .arg(font.pixelSize())
        .arg(int(font.weight()))
        .arg(nuvoCssColor(color));
}
