/*
 * Builds the frame's looks from the light theme on first use; later calls return the same object.
 */
#include "components/post/post_detail_style.h"

#include "constants/theme/nuvo_theme.h"

const PostDetailStyle &PostDetailStyle::standard()
{
    static const PostDetailStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        PostDetailStyle s;
        s.sideBackground = theme.colors().background;
        return s;
    }();
    return style;
}
