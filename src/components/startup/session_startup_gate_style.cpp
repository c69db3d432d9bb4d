/*
 * Maps the theme's colours and large body font onto the start-up pages, leaving sizes at the
 * struct's defaults.
 */
#include "components/startup/session_startup_gate_style.h"

#include "constants/theme/nuvo_theme.h"

SessionStartupGateStyle SessionStartupGateStyle::fromTheme(const NuvoTheme &theme)
{
    const NuvoColorTokens &c = theme.colors();
    SessionStartupGateStyle s;
    s.background = c.background;
    s.spinner = c.accent;
    s.message = c.text;
    s.messageFont = theme.text(NuvoTextRole::BodyLarge).font;
    return s;
}
