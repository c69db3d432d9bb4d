#pragma once

#include "components/messages/chat_share_preview_card_content.h"

#include "components/messages/conversation_message_text.h"
#include "components/messages/message_timeline_input.h"
#include "viewmodels/messages/web_page_preview_view_model.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

class MessageTimelineModel;
struct MessageTimelineStyle;

// What a point of a row stands for.
enum class MessageRowHitKind {
    None,
    Avatar,
    FailedMark, // the delivery mark of a failed text
    ReplyPreview,
    Image,
    Voice,
    File,
    GroupReceipt,
    Share,
    WebPreview, // the web page card under the text
    Link, // a web link of the text
    Mention, // a mention chip of the text
    Bubble, // anywhere else on the content
};

// One drawn role badge: "群主", "管理员" or "成员".
struct MessageRoleBadgeBox final {
    QRect rect;
    QString text;
    QColor color;
    QColor fill;
};

// The geometry and texts of one timeline row at one width, in row coordinates (0, 0 at the row's top left).
// Measuring, painting and hit-testing all read this one layout.
struct MessageRowLayout final {
    enum class Form { Divider, Label, Normal };
    enum class Content { Text, Image, Voice, File, Revoking };

    Form form = Form::Normal;
    Content content = Content::Text;
    int height = 0;
    bool mine = false;

    // Divider and label rows: the centred text in its box.
    QString labelText;
    QRect labelBox;
    QRect labelTextRect;
    bool warning = false;

    QRect avatar; // null when not a run start
    QString avatarUrl;
    QString avatarName; // for the spoken label of the avatar
    QString senderName;
    QRect senderRect;
    QColor senderColor;
    std::optional<MessageRoleBadgeBox> senderBadge;

    QRect bubble;
    QColor bubbleFill;
    QColor bubbleBorder; // invalid: none

    QRect reply;
    QColor replyFill;
    QColor replyBar;
    QString replyTitle; // the name, or the unavailable text alone
    QString replyText;
    QRect replyTitleRect;
    QRect replyTextRect;
    std::optional<MessageRoleBadgeBox> replyBadge;
    bool replyTappable = false;

    // Shared by the copies of this layout; laid out for the bubble's width.
    std::shared_ptr<ConversationMessageText> text;
    QPoint textOrigin;

    // The share card of a message whose text carries a platform share link, drawn as the conversation's share
    // preview draws it; a card standing alone takes the text's place.
    QRect share;
    ChatSharePreviewCardContent shareContent;
    std::optional<ChatMessageLink> shareLink; // the link the card stands for; left out of the text
    // The token whose fetched preview the card asks for while on screen; empty when the message's own share
    // metadata carries the preview.
    QString shareFetchToken;

    // The web page card of the message's first link that may be previewed, once its preview arrived. webLink is
    // set whenever the message has such a link, so the timeline can ask for its preview.
    std::optional<ChatMessageLink> webLink;
    QRect web; // null until the preview arrived; the 8-pixel gap above it excluded
    std::optional<WebPagePreview> webPreview;
    QColor webAccent; // the sender's role accent: the card's bar and site name on others' messages

    QRect image;
    QString imageUrl;
    QString localImagePath;
    bool hasLocalSource = false; // an image being sent: never loaded from the address

    QRect voiceIcon;
    bool voicePlaying = false;
    QRect wave;
    QRect voiceTime;
    QString voiceTimeText;

    QRect fileIcon;
    QRect fileNameRect;
    QString fileName;
    QRect fileSizeRect;
    QString fileSize;

    QRect revokingSpinner;
    QRect revokingTextRect;

    QRect indicator; // null unless my text message
    QRect receipt;
    QString receiptText;
    QColor receiptColor;
    bool receiptIsGroup = false;

    QRect progress;
    qreal progressValue = -1; // 0 to 1; below 0: no bar
    QRect draftLabelRect;
    QString draftLabel;

    // `reuse`: the text of the row's previous layout, laid out again only where its content, style or width
    // changed (a new receipt or run position does not shape the text anew).
    [[nodiscard]] static MessageRowLayout compute(const MessageTimelineModel &model, int row, int width,
        const MessageTimelineStyle &style, std::shared_ptr<ConversationMessageText> reuse = {});
    [[nodiscard]] MessageRowHitKind hitTest(QPoint point) const;
    // The link or mention of the text under a point of the row.
    [[nodiscard]] std::optional<ConversationMessageTextHit> textHit(QPoint point) const;
    // The shape of the bubble (others': 4 at the top left; mine: 4 at the top right).
    [[nodiscard]] static QList<int> bubbleCorners(bool mine, int radius, int tight);
};
