#pragma once

#include <QString>

class NuvoTheme;

// The application style sheet of the theme's component styles: buttons by kind, underlined text fields,
// app bar, navigation bars and dividers.
[[nodiscard]] QString buildNuvoStyleSheet(const NuvoTheme &theme);
