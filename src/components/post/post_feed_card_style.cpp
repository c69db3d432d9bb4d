/*
 * Builds the one shared feed card style from the light theme's colour tokens and body font,
 * leaving sizes and gaps at the defaults of the struct.
 */
#include "components/post/post_feed_card_style.h"

#include "constants/theme/nuvo_theme.h"

const PostFeedCardStyle &PostFeedCardStyle::standard()
{
    // The lambda runs once, on the first call; later callers get the same constant object with the
    // colours read then.
    static const PostFeedCardStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        PostFeedCardStyle s;
        s.background = c.surface;
        s.border = c.outline;
        s.hoverBorder = c.faint;
        s.focusBorder = c.accent;
        s.title = NuvoTextStyle::make(base, 16, 600, c.text);
        s.body = NuvoTextStyle::make(base, 14, 400, c.text);
        s.footer = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.tagBackground = c.accentPale;
        s.menuIcon = c.muted;
        s.tag = NuvoTextStyle::make(base, 12, 500, c.accent);
        s.actionActive = c.error;
        s.actionIdle = c.muted;
        s.actionHover = c.background;
        s.actionCount = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.sheetBarrier = c.barrier;
        return s;
    }();
    return style;
}
