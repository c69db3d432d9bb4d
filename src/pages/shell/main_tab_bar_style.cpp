#include "pages/shell/main_tab_bar_style.h"

#include "constants/theme/nuvo_theme.h"

#include <QApplication>

MainTabBarStyle MainTabBarStyle::fromTheme()
{
    const NuvoTheme theme = NuvoTheme::light();
    const NuvoColorTokens &colors = theme.colors();
    MainTabBarStyle style;
    style.background = colors.surface;
    style.divider = colors.outline;
    style.selectedLabel = colors.accent;
    style.unselectedLabel = colors.muted;
    style.badgeBackground = colors.error;
    style.badgeText = colors.onAccent;
    style.label = QApplication::font();
    style.label.setPixelSize(12);
    style.label.setWeight(QFont::Medium);
    style.badge = QApplication::font();
    style.badge.setPixelSize(9);
    return style;
}

QString MainTabBarStyle::styleSheet() const
{
    return QStringLiteral("#mainTabBar { background: %1; border-top: %2px solid %3; }"
                          "#mainTabBar QToolButton { border: none; background: transparent; color: %4; }"
                          "#mainTabBar QToolButton:checked { color: %5; }"
                          "#mainTabBadge { background: %6; color: %7; border-radius: %8px; padding: 0 %9px; }")
        .arg(background.name(), QString::number(dividerThickness), divider.name(), unselectedLabel.name(),
            selectedLabel.name(), badgeBackground.name(), badgeText.name(), QString::number(badgeHeight / 2),
            QString::number(badgeHorizontalPadding));
}
