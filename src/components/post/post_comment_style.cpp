/*
 * Fills the one shared set of comment colours and text styles from the light theme's tokens; the
 * sizes keep the defaults given in the struct.
 */
#include "components/post/post_comment_style.h"

#include "constants/theme/nuvo_theme.h"

// The style is built on the first call and then shared, so callers may hold the reference for as
// long as the program runs. Later theme changes don't reach it.
const PostCommentStyle &PostCommentStyle::standard()
{
    static const PostCommentStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        PostCommentStyle s;
        s.surface = c.surface;
        s.divider = c.outline;
        s.highlight = c.accent;
        // The alpha is set on the copy, so the accent colour itself stays opaque.
        s.highlight.setAlphaF(0.08f);
        s.replyBox = c.background;
        s.accent = c.accent;
        s.liked = c.danger;
        s.muted = c.muted;
        s.noticeAmber = c.warning;
        s.noticeRed = c.danger;
        s.noticeGrey = c.muted;
        s.avatarPlaceholder = c.accentPale;
        s.fieldFill = c.background;
        s.sendFill = c.accent;
        s.sendDisabled = c.accentDisabled;
        s.onAccent = c.onAccent;
        s.header = theme.text(NuvoTextRole::TitleMedium);
        s.name = theme.text(NuvoTextRole::LabelMedium);
        // Changes this copy only: actionLabel below starts from the same text role and stays
        // without the forced bold.
        s.name.font.setBold(true);
        s.name.color = c.muted;
        s.body = theme.text(NuvoTextRole::BodyMedium);
        s.small = theme.text(NuvoTextRole::LabelSmall);
        s.small.color = c.muted;
        s.state = theme.text(NuvoTextRole::BodySmall);
        s.state.color = c.muted;
        s.postTitle = theme.text(NuvoTextRole::TitleLarge);
        s.postTitle.font.setBold(true);
        s.postText = theme.text(NuvoTextRole::BodyLarge);
        s.pill = theme.text(NuvoTextRole::LabelSmall);
        s.pill.color = c.accent;
        s.pillFill = c.accentPale;
        s.actionLabel = theme.text(NuvoTextRole::LabelMedium);
        s.actionLabel.color = c.muted;
        return s;
    }();
    return style;
}
