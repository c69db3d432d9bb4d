/*
 * Supplies the toast's colours and text style from the light theme, while sizes and spacing keep
 * the defaults of the struct. The toast's widgets read the one shared instance.
 */
#include "components/common/nuvo_toast_style.h"

#include "constants/theme/nuvo_theme.h"

QColor NuvoToastStyle::badgeColor(NuvoToastType type) const
{
    switch (type) {
    case NuvoToastType::Success:
        return successBadge;
    case NuvoToastType::Error:
        return errorBadge;
    case NuvoToastType::Warning:
        return warningBadge;
    case NuvoToastType::Loading:
        break;
    }
    // Also reached by a value outside the enumeration.
    return Qt::transparent;
}

const NuvoToastStyle &NuvoToastStyle::standard()
{
    // Built on first use and kept, so later theme changes do not reach it.
    static const NuvoToastStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        NuvoToastStyle s;
        s.background = c.toastBackground;
        s.shadow = c.toastShadow;
        s.message = NuvoTextStyle::make(theme.text(NuvoTextRole::BodyMedium).font, 14, 500, c.onAccent);
        s.iconColor = c.onAccent;
        s.successBadge = c.success;
        s.errorBadge = c.danger;
        s.warningBadge = c.warning;
        return s;
    }();
    return style;
}
