/*
 * Builds the shared look of the relationship menu and the add-friend bar from the light theme's
 * colours on the first call to standard(); later calls return the same constant object, sizes
 * keeping their header defaults.
 */
#include "components/friends/relationship_style.h"

#include "constants/theme/nuvo_theme.h"

const RelationshipStyle &RelationshipStyle::standard()
{
    static const RelationshipStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        RelationshipStyle s;
        s.menuIcon = c.text;
        s.menuRowIcon = c.text;
        s.menuDangerIcon = c.danger;
        s.barBackground = c.accent;
        s.barDisabledBackground = c.accentDisabled;
        s.barText = c.onAccent;
        s.barLabel = NuvoTextStyle::make(theme.text(NuvoTextRole::BodyMedium).font, 16, 600, c.onAccent);
        return s;
    }();
    return style;
}
