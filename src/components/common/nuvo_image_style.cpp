/*
 * Fills the shared style once, taking colours from the light tokens and leaving sizes and
 * durations at their header defaults.
 */
#include "components/common/nuvo_image_style.h"

#include "constants/theme/nuvo_theme.h"

const NuvoImageStyle &NuvoImageStyle::standard()
{
    // The lambda runs on the first call only; later calls return a reference to the same object.
    static const NuvoImageStyle style = [] {
        const NuvoColorTokens c = NuvoColorTokens::light();
        NuvoImageStyle s;
        s.fallbackBackground = c.accentPale;
        s.fallbackIcon = c.accent;
        s.spinner = c.accent;
        s.retryTileBackground = c.imageFailureTile;
        s.retryTileIcon = c.muted;
        s.viewerBackground = c.viewerBackground;
        s.viewerForeground = c.onAccent;
        s.viewerToolbarShaded = c.viewerToolbarShaded;
        s.viewerButton = c.viewerButton;
        return s;
    }();
    return style;
}
