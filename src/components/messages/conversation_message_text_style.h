#pragma once

#include <QColor>
#include <QFont>

// Looks of a message text inside a text bubble: my bubbles (dark green) or others' (light).
struct ConversationMessageTextStyle final {
    QFont font; // 14 px, the platform family
    QFont mentionFont; // the same, semi-bold
    qreal lineHeight = 1.4; // a multiple of the font's pixel size
    QColor text;
    QColor link;
    QColor mention;
    QColor selfMentionHighlight; // behind a mention of the current user
    QColor linkFocusBackground; // behind a link with the keyboard focus
    QColor linkPressedBackground; // behind a link while it is pressed
    qreal underlineThickness = 0.6;
    qreal highlightRadius = 3;

    [[nodiscard]] static ConversationMessageTextStyle forBubble(bool mine);

    // Distance between two baselines, in pixels.
    [[nodiscard]] qreal lineSpacing() const;
};
