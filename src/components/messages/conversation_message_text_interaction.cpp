/*
 * Turns pointer and key events on one painted message text into state and into calls of the given
 * actions. Hover, press and focus are kept as indexes into the text's links() or mentions(), with
 * -1 for none, and paintState() hands the link indexes to the painter. A click takes two calls:
 * press() stores what was hit, then release() hits again and acts only on the same target. The
 * text is passed in each time and not kept, so a stored index has meaning only while that text's
 * links and mentions stay the same.
 */
#include "components/messages/conversation_message_text_interaction.h"

#include "components/messages/conversation_message_text.h"

#include <QKeyEvent>

bool ConversationMessageTextInteraction::hover(const ConversationMessageText &text, std::optional<QPointF> point)
{
    const bool before = hovering();
    const int beforeLink = m_hoveredLink;
    m_hoveredLink = -1;
    m_hoveringMention = false;
    if (point) {
        if (const std::optional<ConversationMessageTextHit> hit = text.hitTest(*point)) {
            if (hit->kind == ConversationMessageTextHit::Kind::Link)
                m_hoveredLink = hit->index;
            else
                m_hoveringMention = true;
        }
    }
    // Going from link 0 to link 1 leaves hovering() true, so the index is compared too. Going from
    // one mention to another reports no change: the paint state has no field for mentions.
    return before != hovering() || beforeLink != m_hoveredLink;
}

bool ConversationMessageTextInteraction::press(const ConversationMessageText &text, const QPointF &point)
{
    // Drops a press whose release never arrived, so at most one of the two pressed indexes is set.
    cancelPress();
    const std::optional<ConversationMessageTextHit> hit = text.hitTest(point);
    if (!hit)
        return false;
    if (hit->kind == ConversationMessageTextHit::Kind::Link)
        m_pressedLink = hit->index;
    else
        m_pressedMention = hit->index;
    return true;
}

bool ConversationMessageTextInteraction::release(
    const ConversationMessageText &text, const QPointF &point, const ConversationMessageTextActions &actions)
{
    // Copied out before the reset, so the pressed state is already cleared when an action runs,
    // even one that calls back into this object.
    const int link = m_pressedLink;
    const int mention = m_pressedMention;
    cancelPress();
    if (link < 0 && mention < 0)
        return false;
    const std::optional<ConversationMessageTextHit> hit = text.hitTest(point);
    // The hit must equal the pressed target. Pressing link 1 and releasing on link 2, or off the
    // text, calls nothing but still returns true, because the press was taken.
    if (link >= 0 && hit == ConversationMessageTextHit { ConversationMessageTextHit::Kind::Link, link }) {
        if (actions.openLink)
            actions.openLink(text.links().at(link));
    } else if (mention >= 0 && hit == ConversationMessageTextHit { ConversationMessageTextHit::Kind::Mention, mention }) {
        if (actions.openUser)
            actions.openUser(text.mentions().at(mention).userId);
    }
    return true;
}

void ConversationMessageTextInteraction::cancelPress()
{
    m_pressedLink = -1;
    m_pressedMention = -1;
}

bool ConversationMessageTextInteraction::showMenu(const ConversationMessageText &text, const QPointF &point,
    const ToScreen &toScreen, const ConversationMessageTextActions &actions) const
{
    const QPoint screen = toScreen ? toScreen(point) : point.toPoint();
    const std::optional<int> link = text.linkAt(point);
    if (link && actions.linkContextMenu) {
        actions.linkContextMenu(text.links().at(*link), screen);
        return true;
    }
    if (actions.contextMenu) {
        actions.contextMenu(screen);
        return true;
    }
    return false;
}

int ConversationMessageTextInteraction::focusableLinkCount(
    const ConversationMessageText &text, const ConversationMessageTextActions &actions)
{
    return actions.openLink ? int(text.links().size()) : 0;
}

bool ConversationMessageTextInteraction::key(const ConversationMessageText &text, const QKeyEvent &event,
    const ToScreen &toScreen, const ConversationMessageTextActions &actions) const
{
    // The upper bound rejects a focus index left over from a longer list: index 2 with two links
    // passes the key on. The count is 0 without openLink, which is why the call below needs no
    // check of its own.
    if (m_focusedLink < 0 || m_focusedLink >= focusableLinkCount(text, actions))
        return false;
    switch (ConversationMessageText::keyAction(event)) {
    case ConversationMessageTextKeyAction::OpenLink:
        actions.openLink(text.links().at(m_focusedLink));
        return true;
    case ConversationMessageTextKeyAction::LinkMenu: {
        const std::optional<QPointF> anchor = text.linkMenuAnchor(m_focusedLink);
        if (anchor && actions.linkContextMenu)
            actions.linkContextMenu(text.links().at(m_focusedLink), toScreen ? toScreen(*anchor) : anchor->toPoint());
        // The key counts as handled even when no menu was opened.
        return true;
    }
    case ConversationMessageTextKeyAction::None:
        break;
    }
    return false;
}

ConversationMessageTextPaintState ConversationMessageTextInteraction::paintState() const
{
    return ConversationMessageTextPaintState { m_hoveredLink, m_pressedLink, m_focusedLink };
}
