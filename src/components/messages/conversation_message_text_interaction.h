#pragma once

#include "utils/chat_message_links.h"

#include <QPoint>
#include <QPointF>

#include <functional>
#include <optional>

class ConversationMessageText;
class QKeyEvent;
struct ConversationMessageTextPaintState;

// What a message text calls; each may be empty. Screen positions are global.
struct ConversationMessageTextActions final {
    std::function<void(qint64 userId)> openUser; // a mention chip was clicked
    std::function<void(const ChatMessageLink &link)> openLink; // a link was clicked or Enter/Space pressed on it
    std::function<void(const ChatMessageLink &link, QPoint screenPosition)> linkContextMenu;
    std::function<void(QPoint screenPosition)> contextMenu; // the message's own menu
};

// The pointer and keyboard state of one message text in a row that a delegate paints: which link the pointer
// is over or pressed on, which link has the keyboard focus, and what a click, a right click or a key asks
// for. Points are in the text's coordinates; `toScreen` maps such a point to the screen.
class ConversationMessageTextInteraction final {
public:
    using ToScreen = std::function<QPoint(const QPointF &)>;

    // The pointer moved over the text (none: it left). True when the hovering changed and the row needs a
    // repaint; hovering() then tells whether to show the pointing hand.
    bool hover(const ConversationMessageText &text, std::optional<QPointF> point);
    [[nodiscard]] bool hovering() const { return m_hoveredLink >= 0 || m_hoveringMention; }

    // A left press: true when it landed on a link or a mention, which then takes the click.
    bool press(const ConversationMessageText &text, const QPointF &point);
    // The release of that press: opens the link or the mentioned user when it is still under the pointer.
    // True when the press was taken.
    bool release(const ConversationMessageText &text, const QPointF &point, const ConversationMessageTextActions &actions);
    // The press ended elsewhere (the row scrolled away, the window lost the mouse).
    void cancelPress();

    // A right click or long press: the link's menu when a link lies under the point and a link menu is given,
    // else the message's menu. True when something was called.
    bool showMenu(const ConversationMessageText &text, const QPointF &point, const ToScreen &toScreen,
        const ConversationMessageTextActions &actions) const;

    // The links that take the keyboard focus: every link when links open, else none.
    [[nodiscard]] static int focusableLinkCount(const ConversationMessageText &text, const ConversationMessageTextActions &actions);
    void setFocusedLink(int index) { m_focusedLink = index; }
    [[nodiscard]] int focusedLink() const { return m_focusedLink; }
    // A key on the focused link: Enter or Space opens it; the context-menu key or Shift+F10 opens its menu at
    // the centre of its first box. False (pass the key on) for any other key or without a focused link.
    bool key(const ConversationMessageText &text, const QKeyEvent &event, const ToScreen &toScreen,
        const ConversationMessageTextActions &actions) const;

    [[nodiscard]] ConversationMessageTextPaintState paintState() const;

private:
    int m_hoveredLink = -1;
    bool m_hoveringMention = false;
    int m_pressedLink = -1;
    int m_pressedMention = -1;
    int m_focusedLink = -1;
};
