/*
 * Builds the list's style once, on first use, taking its fonts from the shared mine style while
 * the sizes keep their in-class defaults.
 */
#include "components/mine/creator_manager_style.h"

const CreatorManagerStyle &CreatorManagerStyle::standard()
{
    static const CreatorManagerStyle style = [] {
        CreatorManagerStyle made;
        const MineStyle &mine = MineStyle::standard();
        made.titleFont = mine.account.rowTitle.font;
        made.subtitleFont = mine.account.caption.font;
        made.actionFont = mine.account.caption.font;
        // The font is a copy, so this changes neither subtitleFont nor the shared caption font.
        made.actionFont.setPixelSize(12);
        made.actionFont.setWeight(QFont::DemiBold);
        made.badgeFont = mine.account.caption.font;
        made.badgeFont.setPixelSize(mine.settings.badgeFontSize);
        made.badgeFont.setWeight(QFont::Weight(mine.settings.badgeFontWeight));
        return made;
    }();
    return style;
}
