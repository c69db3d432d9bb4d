#pragma once

#include "components/messages/conversation_preview_choice.h"
#include "viewmodels/messages/chat_link_preview_source.h"

#include <QColor>
#include <QWidget>

class ChatSharePreviewCard;
class ConversationWebPreview;
struct ImMessage;

// The one preview of a text message, for its first qualifying link: the share card ("share_preview_<id>") or
// the web page card ("web_preview_<id>"), 8 pixels below the text when the text is shown above. Empty (no
// size) when the message has neither.
class ConversationSharePreview final : public QWidget {
    Q_OBJECT

public:
    // The source makes the holder of the card's preview.
    ConversationSharePreview(const ChatLinkPreviewSource &previews, const ImMessage &message, QColor accentColor,
        QString siteOrigin, bool hasTextAbove, QWidget *parent = nullptr);

    [[nodiscard]] const ConversationPreviewChoice &choice() const { return m_choice; }
    [[nodiscard]] ChatSharePreviewCard *shareCard() const { return m_shareCard; }
    [[nodiscard]] ConversationWebPreview *webPreview() const { return m_webPreview; }

Q_SIGNALS:
    void linkOpened(const ChatMessageLink &link);
    void linkContextMenuRequested(const ChatMessageLink &link, QPoint globalPosition);

private:
    ConversationPreviewChoice m_choice;
    ChatSharePreviewCard *m_shareCard = nullptr;
    ConversationWebPreview *m_webPreview = nullptr;
};
