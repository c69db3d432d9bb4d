/*
 * Builds the shared style once, on the first call to standard(), from the light theme. Later
 * callers read the same constant object, so sizes and colours agree across widgets.
 */
#include "components/post/publish_editor_style.h"

#include "constants/theme/nuvo_theme.h"

const PublishEditorStyle &PublishEditorStyle::standard()
{
    static const PublishEditorStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        PublishEditorStyle s;
        s.chip = theme.text(NuvoTextRole::LabelMedium);
        s.chip.color = c.accent;
        s.chipFill = c.accentPale;
        // QColor::darker(108) divides the brightness by 1.08, a slight dimming.
        s.chipPressedFill = c.accentPale.darker(108);
        s.chipClose = c.accent;
        return s;
    }();
    return style;
}
