#pragma once

class QScrollArea;
class QWidget;

// How a screen keeps its column readable on a wide window: the column in the middle of a frame, no wider than
// maxWidth, and the frame in a scroll area that the page's own background shows through.

// A new frame holding column, centred, at most maxWidth wide.
[[nodiscard]] QWidget *nuvoCentredColumn(QWidget *column, int maxWidth);

// A frameless scroll area over frame that scrolls only vertically; neither it nor frame paints a background.
[[nodiscard]] QScrollArea *nuvoTransparentScroll(QWidget *frame);
