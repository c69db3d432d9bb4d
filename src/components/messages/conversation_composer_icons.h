#pragma once

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

enum class ComposerIconShape {
    Smiley, // a round face: the emoji button
    Keyboard, // a keyboard outline: back to typing
    Backspace, // a left-pointing key with a cross: delete
    Plus, // a plus sign: add an attachment
    Document, // a page with a folded corner: a file
};

// The composer's line icons, drawn like the kit's (rounded strokes, any size and colour).
class ConversationComposerIcons final {
public:
    ConversationComposerIcons() = delete;

    static void paint(QPainter &painter, ComposerIconShape shape, const QRectF &rect, const QColor &color);
    // Sharp at 1x and 2x; the disabled mode drawn in disabledColor.
    [[nodiscard]] static QIcon icon(ComposerIconShape shape, const QColor &color, int size,
        const QColor &disabledColor = QColor());
};
