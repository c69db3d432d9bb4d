/*
 * Builds the one shared set of colours and fonts for the notification screens. It mixes values of
 * the light theme with fixed accent colours, while the pixel metrics keep their defaults from the
 * struct. The set is made on the first call and not recomputed, so later theme changes do not
 * reach it.
 */
#include "components/notification/notification_style.h"

#include "constants/theme/nuvo_theme.h"

const NotificationStyle &NotificationStyle::standard()
{
    static const NotificationStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        NotificationStyle s;
        s.rowBackground = theme.colors().surface;
        s.divider = theme.colors().outline;
        s.title = theme.colors().text;
        s.text = theme.colors().text;
        s.muted = theme.colors().muted;
        s.unreadDot = QColor::fromRgba(0xFFD97706);
        s.announcementDot = QColor::fromRgba(0xFF1E5E44);
        s.accentGreen = QColor::fromRgba(0xFF1E5E44);
        s.cardBorder = theme.colors().outline;
        s.pageBackground = theme.colors().background;
        s.titleFont = theme.text(NuvoTextRole::BodyLarge).font;
        s.titleFont.setPixelSize(15);
        s.titleFont.setWeight(QFont::DemiBold);
        // Copied after the pixel size is set, so read titles share the 15 pixels and differ only
        // in weight. Setting the size later would leave this font at the theme's size.
        s.titleReadFont = s.titleFont;
        s.titleReadFont.setWeight(QFont::Medium);
        s.textFont = theme.text(NuvoTextRole::BodyMedium).font;
        s.emphasisFont = s.textFont;
        s.emphasisFont.setWeight(QFont::DemiBold);
        s.smallFont = theme.text(NuvoTextRole::BodySmall).font;
        // The chip font keeps the small font's size and is only made heavier.
        s.chipFont = s.smallFont;
        s.chipFont.setWeight(QFont::DemiBold);
        return s;
    }();
    return style;
}
