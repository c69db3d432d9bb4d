#pragma once

#include <QFont>

// The cards of the managed posts and comments: one card per item on the page ground.
struct ManagedCommentStyle final {
    int pageInset = 16; // left and right of the cards
    int cardGap = 12; // above each card
    int cardPadding = 14; // inside a card
    int lineGap = 6; // between the blocks of a card
    int replyPadding = 8; // inside the tinted reply box
    int replyRadius = 8;
    int noticeHeight = 34; // the "系统提示" box of a removed item
    int buttonHeight = 32; // at least, per the compact action style
    int buttonPadding = 12; // left and right of a button's label
    int buttonGap = 8;
    int contentLines = 6; // of the body text before it is elided
    int replyLines = 2;
    int titleLines = 2;
    QFont authorFont;
    QFont bodyFont;
    QFont smallFont;
    QFont buttonFont;

    [[nodiscard]] static const ManagedCommentStyle &standard();
};
