#pragma once

#include "components/messages/conversation_message_text_style.h"
#include "models/im/im_mention_entity.h"
#include "utils/chat_message_links.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QPainter;
struct ImMessage;

// What lies under a point of the text: a link (index into links()) or a mention chip (index into mentions()).
struct ConversationMessageTextHit final {
    enum class Kind { Link, Mention };
    Kind kind = Kind::Link;
    int index = -1;

    friend bool operator==(const ConversationMessageTextHit &, const ConversationMessageTextHit &) = default;
};

// The interactive look of one paint; the timeline keeps it per row (-1: none).
struct ConversationMessageTextPaintState final {
    int hoveredLink = -1;
    int pressedLink = -1;
    int focusedLink = -1;
};

// What a key press on a focused link asks for: Enter or Space opens it; the context-menu key or Shift+F10
// opens its action menu; any other key is passed on.
enum class ConversationMessageTextKeyAction { None, OpenLink, LinkMenu };

// The text of one chat message as the reader sees it, laid out and painted without a widget, so the timeline
// delegate can keep one per row: web links underlined, mentions drawn as "@" and the resolved name, the link
// a share card already shows left out. Links are parsed only when the content changes; style, names, the
// current user and the width only rebuild the spans and the layout. Coordinates are the text's own: its top
// left corner is (0, 0).
class ConversationMessageText final {
public:
    // The shown name of a mentioned user (without the "@"); without a resolver the mention's own name.
    using MentionNameResolver = std::function<QString(const ImMentionEntity &)>;

    ConversationMessageText();
    ~ConversationMessageText();
    ConversationMessageText(ConversationMessageText &&other) noexcept;
    ConversationMessageText &operator=(ConversationMessageText &&other) noexcept;
    ConversationMessageText(const ConversationMessageText &) = delete;
    ConversationMessageText &operator=(const ConversationMessageText &) = delete;

    // Only text messages have links. collapsedLink: the link a share card shows (only its range is used), drawn
    // as nothing. Answers whether the links were prepared again (text, mentions, kind or collapsed range changed).
    bool setContent(const QString &text, const QList<ImMentionEntity> &mentions, bool isTextMessage,
        const std::optional<ChatMessageLink> &collapsedLink = std::nullopt);
    bool setMessage(const ImMessage &message, const std::optional<ChatMessageLink> &collapsedLink = std::nullopt);
    void setStyle(const ConversationMessageTextStyle &style);
    // The current user's numeric id: mentions of that user are highlighted.
    void setCurrentUserId(std::optional<qint64> userId);
    void setMentionNameResolver(MentionNameResolver resolver);
    // The names behind the resolver changed: the spans are built again at the next layout.
    void invalidateMentionNames();

    // The links drawn, in text order: none that overlaps a mention and not the collapsed one.
    [[nodiscard]] const QList<ChatMessageLink> &links() const;
    // The mentions drawn as chips, by offset; the others stay plain text.
    [[nodiscard]] const QList<ImMentionEntity> &mentions() const;
    // The laid-out paragraph's text (mentions as "@" and the resolved name).
    [[nodiscard]] QString displayText() const;

    // Lays the text out for at most `width` and answers its size: the widest line by the line count times the
    // line spacing. Repeated calls with the same width and content reuse the layout.
    QSizeF layout(qreal width);
    [[nodiscard]] QSizeF size() const;
    [[nodiscard]] bool isLaidOut() const;
    // Paints the laid-out text with its top left corner at topLeft; nothing before layout().
    void paint(QPainter *painter, const QPointF &topLeft, const ConversationMessageTextPaintState &state = {}) const;

    // The link or mention whose box contains the point; none off them or before layout().
    [[nodiscard]] std::optional<ConversationMessageTextHit> hitTest(const QPointF &point) const;
    [[nodiscard]] std::optional<int> linkAt(const QPointF &point) const;
    // The boxes of a link or mention, one per line it covers; empty before layout() or for a bad index.
    [[nodiscard]] QList<QRectF> linkBoxes(int linkIndex) const;
    [[nodiscard]] QList<QRectF> mentionBoxes(int mentionIndex) const;
    // Where a link's action menu opens from the keyboard: the centre of its first box.
    [[nodiscard]] std::optional<QPointF> linkMenuAnchor(int linkIndex) const;

    // The spoken label of a link: "网页链接 " and the link text.
    [[nodiscard]] static QString linkAccessibleName(const ChatMessageLink &link);
    [[nodiscard]] static ConversationMessageTextKeyAction keyAction(const QKeyEvent &event);
    // The mentions that can be drawn: offset from 0, inside the text, length at least 2, and not overlapping an
    // earlier kept one; sorted by offset.
    [[nodiscard]] static QList<ImMentionEntity> validMentions(qsizetype textLength, QList<ImMentionEntity> mentions);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
