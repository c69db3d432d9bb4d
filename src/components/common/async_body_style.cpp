/*
 * Builds the shared look of the loading and message views from the light theme, once on first use;
 * sizes keep the defaults from the struct.
 */
#include "components/common/async_body_style.h"

#include "constants/theme/nuvo_theme.h"

const AsyncBodyStyle &AsyncBodyStyle::standard()
{
    static const AsyncBodyStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        AsyncBodyStyle s;
        s.text = NuvoTextStyle::make(theme.text(NuvoTextRole::BodyMedium).font, 14, 400, c.muted, 1.5);
        s.spinner = c.accent;
        s.errorIcon = c.muted;
        return s;
    }();
    return style;
}
