#pragma once

class QLabel;
class QString;
class QWidget;
struct NuvoTextStyle;

// A wrapping label in the given text style over a transparent background.
[[nodiscard]] QLabel *nuvoTextLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent = nullptr);
