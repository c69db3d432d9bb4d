/*
 * Fills the colour and text-style half of the page's style from the light theme, while sizes and
 * paddings keep the initialisers given in the header. A colour added there without an initialiser
 * needs an assignment here, or it stays an invalid QColor.
 */
#include "pages/messages/messages_page_style.h"

#include "constants/theme/nuvo_theme.h"

namespace {

QColor messagesWithAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

const MessagesPageStyle &MessagesPageStyle::standard()
{
    // Built on the first call and shared by reference from then on; C++ runs the initialiser of a
    // local static once, even when several threads call. The light theme is read at that moment,
    // so later calls do no theme lookup.
    static const MessagesPageStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        // The body font is the common base of the text styles below; size, weight and colour are
        // given per use, such as 16, 700 and c.text for a row title.
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        MessagesPageStyle s;
        s.pageBackground = c.background; // warm off-white
        s.band = c.surface;
        s.tabSelected = NuvoTextStyle::make(base, s.tabLabelSize, 500, c.accent);
        s.tabUnselected = NuvoTextStyle::make(base, s.tabLabelSize, 500, c.muted);
        s.tabFocus = messagesWithAlpha(c.accent, 0.08);
        s.tabIndicator = c.accent;

        s.searchFill = QColor(0xF4, 0xF3, 0xEF);
        s.searchBorder = c.outline;
        s.searchFocusBorder = c.accent;
        s.searchIcon = c.muted;
        s.connectionBar = c.accent;

        s.rowBackground = c.surface;
        s.pinnedC2c = QColor(0xFF, 0xF8, 0xE6);
        s.pinnedGroup = QColor(0xE8, 0xF2, 0xED);
        s.divider = c.outline;
        s.title = NuvoTextStyle::make(base, 16, 700, c.text);
        s.secondLine = NuvoTextStyle::make(base, 14, 400, c.muted);
        s.time = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.mention = NuvoTextStyle::make(base, 14, 600, c.accent);
        s.fallbackLetter = NuvoTextStyle::make(base, 18, 700, c.accent);
        s.fallbackFill = c.accentPale;
        s.fallbackIcon = c.accent;
        s.badge = c.error;
        s.badgeText = NuvoTextStyle::make(base, 11, 600, c.onAccent);

        s.noticeBackground = QColor(0xFF, 0xFB, 0xF0);
        s.noticeIconCircle = QColor(0xFE, 0xF0, 0xC7);
        s.noticeIcon = QColor(0xB4, 0x53, 0x09);
        s.chevron = c.faint;
        s.noticeTitle = NuvoTextStyle::make(base, 16, 700, c.text);
        s.noticeSubtitle = NuvoTextStyle::make(base, 13, 400, c.muted);

        s.deleteAction = c.danger;
        s.onDeleteAction = c.onAccent;
        s.deleteText = NuvoTextStyle::make(base, 12, 600, c.onAccent);

        s.placeholder = c.outline;
        s.stateTitle = NuvoTextStyle::make(base, 16, 600, c.text);
        s.stateText = NuvoTextStyle::make(base, 14, 400, c.muted);
        s.stateIcon = c.faint;
        s.retryBorder = c.outline;
        s.retryText = NuvoTextStyle::make(base, 14, 500, c.text);
        return s;
    }();
    return style;
}
