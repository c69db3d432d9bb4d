#pragma once

#include "viewmodels/messages/conversation_message_action.h"

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// The message menu's line icons, drawn on a 24-unit grid as rounded strokes so they scale to any size.
class ConversationMessageActionIcons final {
public:
    ConversationMessageActionIcons() = delete;

    static void paint(QPainter &painter, ConversationMessageActionIcon icon, const QRectF &rect, const QColor &color);
    // Sharp at 1x and 2x of size.
    [[nodiscard]] static QIcon icon(ConversationMessageActionIcon icon, const QColor &color, int size);
};
