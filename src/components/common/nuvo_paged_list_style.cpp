/*
 * Fills the status rows' colours and text styles from the light theme, once, at the first call;
 * later calls share that object. The metrics keep their in-class defaults.
 */
#include "components/common/nuvo_paged_list_style.h"

#include "constants/theme/nuvo_theme.h"

const NuvoPagedListStyle &NuvoPagedListStyle::standard()
{
    static const NuvoPagedListStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        NuvoPagedListStyle s;
        s.spinner = theme.colors().accent;
        s.secondaryText = NuvoTextStyle::make(theme.text(NuvoTextRole::BodyMedium).font, 14, 400, theme.colors().muted);
        s.actionText = theme.componentText().textButton;
        s.actionDisabled = theme.colors().muted;
        return s;
    }();
    return style;
}
