/*
 * Builds the shared card style once, on first use: the fonts are copied from MineStyle and
 * adjusted without touching the originals, while the sizes keep the defaults of the struct.
 */
#include "components/mine/managed_comment_style.h"

#include "components/mine/mine_style.h"

const ManagedCommentStyle &ManagedCommentStyle::standard()
{
    static const ManagedCommentStyle style = [] {
        ManagedCommentStyle made;
        const MineStyle &mine = MineStyle::standard();
        made.bodyFont = mine.home.body.font;
        made.authorFont = mine.account.rowTitle.font;
        made.authorFont.setWeight(QFont::DemiBold);
        made.smallFont = mine.account.caption.font;
        made.buttonFont = mine.account.caption.font;
        made.buttonFont.setPixelSize(12);
        made.buttonFont.setWeight(QFont::DemiBold);
        return made;
    }();
    return style;
}
