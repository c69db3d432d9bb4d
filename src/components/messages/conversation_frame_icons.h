#pragma once

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

enum class ConversationFrameIcon {
    More, // three dots in a row: the header's details action
    CloudOff, // a cloud struck through: the conversation cannot be shown
    Loudspeaker, // a megaphone: the group notice
    ArrowDown, // a downward arrow: jump to the newest messages
};

// The few line icons of the conversation screen's frame, drawn as rounded strokes at any size.
class ConversationFrameIcons final {
public:
    ConversationFrameIcons() = delete;

    static void paint(QPainter &painter, ConversationFrameIcon shape, const QRectF &rect, const QColor &color);
    [[nodiscard]] static QIcon icon(ConversationFrameIcon shape, const QColor &color, int size);
};
