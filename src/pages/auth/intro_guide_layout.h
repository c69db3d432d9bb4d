#pragma once

#include <QSizeF>

struct IntroGuideStyle;

// Where one guide page puts its elements for the box it is given. Pure, so the compact rules can be tested
// without drawing.
struct IntroGuideLayout final {
    qreal width = 0; // of the page column: the available width, at most the design width
    bool compact = false;
    qreal illustrationHeight = 0;
    int topRowTop = 0;
    int titleSideInset = 0;
    bool titleTilted = false;

    // textScale: how much larger the user's text settings draw text (1 = normal size).
    [[nodiscard]] static IntroGuideLayout compute(
        const IntroGuideStyle &style, QSizeF available, qreal textScale, int pageTitleInset);
};
