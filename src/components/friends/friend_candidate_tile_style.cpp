/*
 * Builds one shared set of looks for the tile and its page from the light theme.
 */
#include "components/friends/friend_candidate_tile_style.h"

#include "constants/theme/nuvo_theme.h"

const FriendCandidateTileStyle &FriendCandidateTileStyle::standard()
{
    // The lambda runs on the first call and the result is kept for the life of the program, so
    // callers may hold the reference.
    static const FriendCandidateTileStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        // Sizes and distances keep their defaults from the struct; just the colours and text
        // styles are filled in here.
        FriendCandidateTileStyle s;
        s.card = c.surface;
        s.border = c.outline;
        s.avatarGround = c.accentPale;
        s.avatarInitial = c.accent;
        s.name = NuvoTextStyle::make(base, 15, 600, c.text);
        s.secondLine = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.button = c.accent;
        s.buttonDisabled = c.accentDisabled;
        s.buttonText = c.onAccent;
        s.buttonLabel = NuvoTextStyle::make(base, 12, 600, c.onAccent);
        s.band = c.surface;
        s.pageBackground = c.background;
        s.sectionTitle = NuvoTextStyle::make(base, 14, 600, c.text);
        s.sectionText = NuvoTextStyle::make(base, 13, 400, c.muted);
        return s;
    }();
    return style;
}
