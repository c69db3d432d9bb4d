/*
 * Works out sizes and insets for a guide page from the space, the text scale and the style,
 * choosing between a compact and a full layout.
 */
#include "pages/auth/intro_guide_layout.h"

#include "pages/auth/intro_guide_style.h"

#include <algorithm>

IntroGuideLayout IntroGuideLayout::compute(
    const IntroGuideStyle &style, QSizeF available, qreal textScale, int pageTitleInset)
{
    IntroGuideLayout layout;
    layout.width = std::min(available.width(), style.maxWidth);
    layout.compact = textScale > 1.0 || available.height() < style.compactBelowHeight
        || layout.width < style.compactBelowWidth;
    if (layout.compact) {
        // With the default style, a height of 600 gives 288, while 300 gives 144 and is raised to
        // the minimum of 180.
        layout.illustrationHeight = std::clamp(available.height() * style.compactIllustrationShare,
            style.compactIllustrationMin, style.compactIllustrationMax);
        layout.topRowTop = style.compactTopRowTop;
        layout.titleSideInset = style.compactTitleSideInset;
    } else {
        // Keeps the design canvas's proportions: a width of 360 gives 360 / 390 * 600, about 554.
        layout.illustrationHeight = layout.width / style.designCanvas.width() * style.designCanvas.height();
        layout.topRowTop = style.topRowTop;
        layout.titleSideInset = pageTitleInset;
    }
    layout.titleTilted = !layout.compact;
    return layout;
}
