/*
 * Turns one row of the timeline model into rectangles, elided texts and colours for a width, and
 * maps a point back to the part lying under it. compute() works downwards with a running y:
 * dividers, recalled messages and system notices return early as a centred label, while the others
 * get an avatar, sender line, bubble, receipt and draft progress. The bubble's content is measured
 * before the bubble is placed, because the left edge of an own bubble depends on its width.
 * hitTest() relies on the rectangles stored by compute(), so a part that moves there moves for
 * clicks as well.
 */
#include "components/messages/message_row_layout.h"

#include "components/common/nuvo_wrapped_text.h"
#include "components/messages/c2c_read_receipt_label.h"
#include "components/messages/chat_preview_style.h"
#include "components/messages/chat_share_preview_card.h"
#include "components/messages/conversation_preview_choice.h"
#include "components/messages/conversation_web_preview.h"
#include "components/messages/group_read_receipt_label.h"
#include "config/app_config.h"
#include "models/chat/chat_link_policy.h"
#include "components/messages/message_timeline_model.h"
#include "components/messages/message_timeline_rules.h"
#include "components/messages/message_timeline_style.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRowWaveBars = 9;

// The resolver is optional; without one the fallback is shown as it is. It takes the fallback
// first and the user id second.
QString rowName(const MessageTimelineInput &input, const QString &fallback, const QString &imUserId)
{
    return input.userName ? input.userName(fallback, imUserId) : fallback;
}

// An empty role equals neither Owner nor Admin, so it gets the member colour. rowBorder() and
// rowAccent() choose in the same way.
QColor rowTint(const MessageTimelineStyle &s, std::optional<MessageSenderRole> role)
{
    if (role == MessageSenderRole::Owner)
        return s.ownerTint;
    if (role == MessageSenderRole::Admin)
        return s.adminTint;
    return s.memberTint;
}

QColor rowBorder(const MessageTimelineStyle &s, std::optional<MessageSenderRole> role)
{
    if (role == MessageSenderRole::Owner)
        return s.ownerBorder;
    if (role == MessageSenderRole::Admin)
        return s.adminBorder;
    return s.memberBorder;
}

QColor rowAccent(const MessageTimelineStyle &s, std::optional<MessageSenderRole> role)
{
    if (role == MessageSenderRole::Owner)
        return s.ownerAccent;
    if (role == MessageSenderRole::Admin)
        return s.adminAccent;
    return s.memberAccent;
}

// Sizes the badge to its text plus padding. Callers that don't know the final position yet pass a
// zero point and move the rect once the line is measured.
MessageRoleBadgeBox rowBadge(const MessageTimelineStyle &s, MessageSenderRole role, QPoint at)
{
    MessageRoleBadgeBox badge;
    badge.text = role == MessageSenderRole::Owner ? QStringLiteral("群主")
        : role == MessageSenderRole::Admin        ? QStringLiteral("管理员")
                                                  : QStringLiteral("成员");
    // The fill is the text colour at 12% opacity, so changing this colour changes both.
    badge.color = role == MessageSenderRole::Member ? s.memberBadgeText : rowAccent(s, role);
    badge.fill = badge.color;
    badge.fill.setAlphaF(0.12f);
    const QFontMetrics metrics(s.badge.font);
    badge.rect = QRect(at, QSize(metrics.horizontalAdvance(badge.text) + 2 * s.badgePaddingH,
                                metrics.height() + 2 * s.badgePaddingV));
    return badge;
}

// Rounded up so that a fractional spacing still fits: 16.2 gives 17.
int rowLineHeight(const NuvoTextStyle &text)
{
    return int(std::ceil(text.lineSpacing()));
}

// A management notice comes first, then a capture notice, then the message's own text. A
// management notice with an empty label falls through to the next choice instead of leaving the
// row blank.
QString rowSystemText(const MessageTimelineInput &input, const ImMessage &message)
{
    if (message.managementNotice) {
        // The notice hands over id then nickname, while rowName() takes the nickname first, so the
        // two are swapped here.
        const QString label = message.managementNotice->label(
            [&input](const QString &imUserId, const QString &nickname) { return rowName(input, nickname, imUserId); });
        if (!label.isEmpty())
            return label;
    }
    if (message.captureNotice) {
        const ImGroupCaptureNotice &notice = *message.captureNotice;
        return notice.label(rowName(input, notice.actorDisplayName, notice.actorUserId));
    }
    return message.text;
}

// For others, the trimmed sender name or "对方" is only the fallback: a resolver in the input may
// still replace it by the sender's id.
QString rowRecalledText(const MessageTimelineInput &input, const ImMessage &message)
{
    if (message.isMine)
        return message.recalledLabel();
    QString fallback = message.senderName.value_or(QString()).trimmed();
    if (fallback.isEmpty())
        fallback = QStringLiteral("对方");
    return rowName(input, fallback, message.senderId) + QStringLiteral(" 撤回了一条消息");
}

// The share card's look, as the conversation's share preview draws it in a bubble.
const ChatPreviewStyle &rowSharePreviewStyle(bool mine)
{
    // Both styles are built on the first call and live as long as the program, which lets
    // compute() hold them by reference.
    static const ChatPreviewStyle kMineSharePreview = ChatPreviewStyle::forBubble(true);
    static const ChatPreviewStyle kOtherSharePreview = ChatPreviewStyle::forBubble(false);
    return mine ? kMineSharePreview : kOtherSharePreview;
}

ChatLinkPolicy rowSharePolicy()
{
    return ChatLinkPolicy::fromConfig(AppConfig::current());
}

} // namespace

// The tight corner is the upper one on the avatar's side. With radius 12 and tight 4, an own
// bubble gets 12, 4, 12, 12.
QList<int> MessageRowLayout::bubbleCorners(bool mine, int radius, int tight)
{
    // top left, top right, bottom right, bottom left
    return mine ? QList<int> { radius, tight, radius, radius } : QList<int> { tight, radius, radius, radius };
}

// An index without a row or a message returns the default layout, with height 0 and null rects.
// `reuse` is taken up only by a row that shows text; every other path leaves it unused and the
// layout's text null.
MessageRowLayout MessageRowLayout::compute(const MessageTimelineModel &model, int rowIndex, int width,
    const MessageTimelineStyle &s, std::shared_ptr<ConversationMessageText> reuse)
{
    MessageRowLayout layout;
    const MessageTimelineRow *row = model.rowAt(rowIndex);
    const ImMessage *messagePtr = model.messageAt(rowIndex);
    if (!row || !messagePtr)
        return layout;
    const ImMessage &message = *messagePtr;
    const MessageTimelineInput &input = model.input();
    const MessageTimelineDerived &derived = model.derived();
    // Kept at 1 or more, so a row narrower than its padding does not produce a negative width.
    const int inner = std::max(1, width - 2 * s.sidePadding);
    const QFontMetrics small(s.smallLabel.font);
    const int smallLine = rowLineHeight(s.smallLabel);

    // Wraps the text, centres a padded box around it and assigns the row's height. In a row 400
    // wide, a text 100 wide with 10 of padding on each side gives a box of 120 at x = 140. The box
    // is at least one small line high, even for an empty text.
    const auto centredLabel = [&](const QString &text, int bottom) {
        layout.labelText = text;
        const int maxText = std::max(1, inner - 2 * s.dividerPaddingH);
        const QSize bounds = NuvoWrappedText::measure(s.smallLabel.font, text, maxText);
        const QSize box(bounds.width() + 2 * s.dividerPaddingH, std::max(bounds.height(), small.height()) + 2 * s.dividerPaddingV);
        layout.labelBox = QRect(QPoint((width - box.width()) / 2, 0), box);
        layout.labelTextRect = layout.labelBox.adjusted(s.dividerPaddingH, s.dividerPaddingV, -s.dividerPaddingH, -s.dividerPaddingV);
        layout.height = box.height() + bottom;
    };

    if (row->kind == MessageTimelineRowKind::TimeDivider) {
        layout.form = Form::Divider;
        centredLabel(model.dividerText(rowIndex), s.dividerBottom);
        return layout;
    }
    // Taken after the divider has returned, so only message rows get the extra space. It has to be
    // added after centredLabel(), which assigns the height and would overwrite it.
    const int lastExtra = row->isLast ? s.lastMessageExtra : 0;
    // Visibility is checked before the kind, so a recalled image, file or system message also ends
    // as a label.
    if (message.visibility != ImMessageVisibility::Normal) {
        layout.form = Form::Label;
        centredLabel(rowRecalledText(input, message), s.systemBottom);
        layout.height += lastExtra;
        return layout;
    }
    if (message.kind == ImMessageKind::System) {
        layout.form = Form::Label;
        layout.warning = message.isWarningNotice;
        centredLabel(rowSystemText(input, message), s.systemBottom);
        layout.height += lastExtra;
        return layout;
    }

    layout.form = Form::Normal;
    layout.mine = message.isMine;
    const bool mine = message.isMine;
    // Unsupported messages take the text path throughout, including the column inset and the
    // delivery mark.
    const bool isText = message.kind == ImMessageKind::Text || message.kind == ImMessageKind::Unsupported;
    // The minimum wins over the inset in a narrow row: inner 150 less an inset of 100 is 50,
    // raised to a minimum of, say, 120. std::clamp needs columnMinWidth to be no greater than
    // columnMaxWidth.
    const int columnWidth = std::clamp(
        inner - (mine && isText ? s.mineTextColumnInset : s.columnInset), s.columnMinWidth, s.columnMaxWidth);
    // Others: avatar, gap, column from the left edge. Mine: column, gap, avatar at the right edge.
    const int avatarX = mine ? width - s.sidePadding - s.avatarSize : s.sidePadding;
    // With width 400, side padding 16, avatar 36, gap 8 and column 240, an own column runs from
    // 100 to 340 and another's from 60 to 300. The avatar's space is kept in rows that draw none,
    // so the bubbles of a run line up.
    const int columnLeft = mine ? avatarX - s.avatarGap - columnWidth : avatarX + s.avatarSize + s.avatarGap;
    const int columnRight = columnLeft + columnWidth;
    if (row->isRunStart) {
        layout.avatar = QRect(avatarX, 0, s.avatarSize, s.avatarSize);
        layout.avatarUrl = row->avatarUrl.value_or(QString()).trimmed();
        layout.avatarName = row->displayName.value_or(QString()).trimmed();
    }
    // Caps the width at the column and aligns the box to the sender's side. With columnRight at
    // 340, an own box 100 wide starts at x = 240.
    const auto place = [&](int contentWidth, int y, int height) {
        const int w = std::min(contentWidth, columnWidth);
        return mine ? QRect(columnRight - w, y, w, height) : QRect(columnLeft, y, w, height);
    };

    int y = 0;
    // Sender line.
    const QString name = row->displayName.value_or(QString()).trimmed();
    const bool showName = input.showMemberNicknames && !name.isEmpty();
    // A role alone is enough for a sender line, so the badge still shows when nicknames are turned
    // off.
    if (row->isRunStart && (showName || row->role)) {
        const int lineHeight = std::max(small.height(), row->role ? QFontMetrics(s.badge.font).height() + 2 * s.badgePaddingV : 0);
        int badgeWidth = 0;
        if (row->role) {
            // Placed at zero for now: the badge's width is needed to find the room for the name,
            // and only then is the line's left edge known.
            layout.senderBadge = rowBadge(s, *row->role, QPoint(0, 0));
            badgeWidth = layout.senderBadge->rect.width();
        }
        const int gap = showName && row->role ? s.senderBadgeGap : 0;
        // The badge keeps its full width and the name is elided into the rest: a column of 240
        // with a badge of 40 and a gap of 6 leaves 194.
        const int nameRoom = std::max(0, columnWidth - badgeWidth - gap);
        if (showName) {
            layout.senderName = small.elidedText(name, Qt::ElideRight, nameRoom);
            layout.senderColor = !mine && row->role == MessageSenderRole::Owner ? s.ownerName : s.muted;
        }
        const int nameWidth = showName ? std::min(nameRoom, small.horizontalAdvance(layout.senderName)) : 0;
        const QRect line = place(nameWidth + gap + badgeWidth, y, lineHeight);
        layout.senderRect = QRect(line.left(), y, nameWidth, lineHeight);
        if (layout.senderBadge)
            layout.senderBadge->rect.moveTopLeft(QPoint(line.left() + nameWidth + gap, y + (lineHeight - layout.senderBadge->rect.height()) / 2));
        y += lineHeight + s.senderLineGap;
    }

    const int pad = s.bubblePadding;
    layout.bubbleFill = mine ? s.mineBubble : rowTint(s, row->role);
    layout.bubbleBorder = mine ? QColor() : rowBorder(s, row->role);
    // A draft is looked up by message id and also matters after the bubble: it supplies the local
    // image here and the progress bar and label at the end.
    const auto draftAt = input.mediaDrafts.find(message.id);
    const ImMediaDraft *draft = draftAt == input.mediaDrafts.end() ? nullptr : &draftAt->second;

    // Tested before the kind, so a message being revoked shows the spinner whatever it contained.
    if (row->isRevoking) {
        layout.content = Content::Revoking;
        const QFontMetrics metrics(s.revoking.font);
        const QString text = QStringLiteral("正在撤回…");
        const int h = std::max(s.spinnerSize, metrics.height()) + 2 * s.dividerPaddingH;
        const int w = s.spinnerSize + s.senderBadgeGap + metrics.horizontalAdvance(text) + 2 * pad;
        layout.bubble = place(w, y, h);
        layout.revokingSpinner = QRect(layout.bubble.left() + pad, layout.bubble.top() + (h - s.spinnerSize) / 2, s.spinnerSize, s.spinnerSize);
        // QRect::right() is the last pixel inside the rect, hence the + 1 for a start beside it.
        // In the width these offsets cancel out, leaving exactly the measured text unless the
        // column narrowed the bubble.
        layout.revokingTextRect = QRect(layout.revokingSpinner.right() + 1 + s.senderBadgeGap, layout.bubble.top(),
            layout.bubble.right() - pad - layout.revokingSpinner.right() - s.senderBadgeGap, h);
        layout.labelText = text;
    } else if (message.kind == ImMessageKind::Image) {
        layout.content = Content::Image;
        const ImImageContent image = message.image.value_or(ImImageContent {});
        const qreal ratio = MessageTimelineRules::imageAspectRatio(image);
        // The width is capped here and not left to place(), because the height is derived from it.
        // A ratio of 0.75 at a narrow width of 150 gives a height of 200; capping later would
        // distort the picture. The ratio must be positive.
        const int w = std::min(ratio >= 0.8 ? s.imageWideWidth : s.imageNarrowWidth, columnWidth);
        layout.bubble = place(w, y, int(std::lround(w / ratio)));
        layout.image = layout.bubble;
        layout.imageUrl = image.displayUrl();
        layout.localImagePath = draft ? draft->source().path : QString();
        // Follows the draft's presence and not its path, so it is true even when the path is
        // empty.
        layout.hasLocalSource = draft != nullptr;
        layout.bubbleFill = s.imageFill;
        layout.bubbleBorder = mine ? s.memberBorder : rowBorder(s, row->role);
    } else if (message.kind == ImMessageKind::Voice) {
        layout.content = Content::Voice;
        const bool current = input.voicePlayback.belongsTo(message.id);
        layout.voicePlaying = current && input.voicePlayback.status == ImVoicePlaybackStatus::playing;
        // The current voice message shows its position, also while it is not playing; the others
        // show their full duration. Whole seconds are cut, not rounded, so a position of 4999
        // gives 4. A missing voice or a negative duration gives 0.
        const qint64 seconds = current ? qint64(input.voicePlayback.position.count() / 1000)
                                       : std::max<qint64>(0, message.voice ? message.voice->durationSeconds : 0);
        layout.voiceTimeText = MessageTimelineRules::formatVoiceSeconds(seconds);
        const int waveWidth = kRowWaveBars * (s.waveBarWidth + 2 * s.waveBarSpace);
        const int timeWidth = small.horizontalAdvance(layout.voiceTimeText);
        const int h = std::max(s.voiceIconSize, smallLine) + 2 * pad;
        layout.bubble = place(2 * pad + s.voiceIconSize + s.voiceIconGap + waveWidth + s.waveGap + timeWidth, y, h);
        const int mid = layout.bubble.top() + h / 2;
        layout.voiceIcon = QRect(layout.bubble.left() + pad, mid - s.voiceIconSize / 2, s.voiceIconSize, s.voiceIconSize);
        layout.wave = QRect(layout.voiceIcon.right() + 1 + s.voiceIconGap, mid - 6, waveWidth, 12);
        layout.voiceTime = QRect(layout.wave.right() + 1 + s.waveGap, layout.bubble.top(), timeWidth + 1, h);
    } else if (message.kind == ImMessageKind::File) {
        layout.content = Content::File;
        const QFontMetrics bold(s.fileName.font);
        const QString fileName = message.file && !message.file->name.isEmpty() ? message.file->name : QStringLiteral("未命名文件");
        layout.fileSize = MessageTimelineRules::formatBytes(message.file ? std::optional<qint64>(message.file->sizeBytes) : std::nullopt);
        const int textRoom = columnWidth - 2 * pad - s.fileIconSize - s.fileIconGap;
        // Elided before it is measured, so a long name widens the bubble only as far as the column
        // allows.
        layout.fileName = bold.elidedText(fileName, Qt::ElideRight, textRoom);
        const int textWidth = std::max(bold.horizontalAdvance(layout.fileName), small.horizontalAdvance(layout.fileSize));
        // The 2 is the space between name and size; the size rect below repeats it, so both must
        // change together.
        const int textHeight = bold.height() + 2 + small.height();
        const int h = std::max(s.fileIconSize, textHeight) + 2 * pad;
        layout.bubble = place(2 * pad + s.fileIconSize + s.fileIconGap + textWidth, y, h);
        layout.fileIcon = QRect(layout.bubble.left() + pad, layout.bubble.top() + (h - s.fileIconSize) / 2, s.fileIconSize, s.fileIconSize);
        const int textLeft = layout.fileIcon.right() + 1 + s.fileIconGap;
        const int textTop = layout.bubble.top() + (h - textHeight) / 2;
        layout.fileNameRect = QRect(textLeft, textTop, layout.bubble.right() - pad - textLeft + 1, bold.height());
        layout.fileSizeRect = QRect(textLeft, textTop + bold.height() + 2, layout.fileNameRect.width(), small.height());
    } else {
        layout.content = Content::Text;
        // Until the bubble is placed, the rects of this branch are relative to the content box
        // inside the padding. contentWidth collects the widest part, and contentHeight is the
        // bottom of what has been stacked so far.
        const int maxInner = columnWidth - 2 * pad;
        int contentWidth = 0;
        int contentHeight = 0;
        if (message.replyTo) {
            const ImReplyReference &reply = *message.replyTo;
            const QString quoted = reply.providerMessageId.trimmed();
            const bool recalled = derived.knownRecalledIds.contains(quoted);
            const bool loaded = derived.isLoaded(quoted);
            layout.replyFill = mine ? s.replyMineFill
                : (row->replyRole == MessageSenderRole::Owner || row->replyRole == MessageSenderRole::Admin)
                ? rowTint(s, row->replyRole)
                : s.replyMemberFill;
            layout.replyBar = mine ? s.replyMineBar : rowAccent(s, row->replyRole);
            const QFontMetrics bold(s.replyName.font);
            const int textRoom = maxInner - 2 * s.replyPaddingH - s.replyBar;
            int natural = 0;
            int h = 0;
            // An unavailable quote has a title and no replyText, and the placing step below
            // recognises it by that. Recalled is preferred when both conditions hold.
            if (recalled || !loaded) {
                layout.replyTitle = recalled ? QStringLiteral("原消息已撤回") : QStringLiteral("原消息暂不可用");
                natural = small.horizontalAdvance(layout.replyTitle);
                h = small.height();
            } else {
                QString fallback = reply.senderName.value_or(QString()).trimmed();
                if (fallback.isEmpty())
                    fallback = reply.senderImUserId;
                const QString who = rowName(input, fallback, reply.senderImUserId);
                int badgeWidth = 0;
                if (row->replyRole == MessageSenderRole::Owner || row->replyRole == MessageSenderRole::Admin) {
                    layout.replyBadge = rowBadge(s, *row->replyRole, QPoint());
                    // The 4 is the gap between name and badge, used again when the badge is
                    // placed. A quoted member gets no badge.
                    badgeWidth = layout.replyBadge->rect.width() + 4;
                }
                layout.replyTitle = bold.elidedText(who, Qt::ElideRight, std::max(0, textRoom - badgeWidth));
                // A blank preview gets a placeholder, since an empty replyText stands for an
                // unavailable quote.
                const QString preview = reply.preview.trimmed().isEmpty() ? QStringLiteral("[消息]") : reply.preview;
                layout.replyText = small.elidedText(QString(preview).replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideRight, textRoom);
                natural = std::max(bold.horizontalAdvance(layout.replyTitle) + badgeWidth, small.horizontalAdvance(layout.replyText));
                h = std::max(bold.height(), layout.replyBadge ? layout.replyBadge->rect.height() : 0) + 2 + small.height();
            }
            // A short quote is widened to the minimum: 50 of text with padding 8 and a bar of 3
            // makes 69, raised to a minimum of, say, 120. std::clamp needs replyMinWidth to be no
            // greater than maxInner, so columnMinWidth must be at least replyMinWidth plus twice
            // the bubble padding.
            const int replyWidth = std::clamp(natural + 2 * s.replyPaddingH + s.replyBar, s.replyMinWidth, maxInner);
            layout.reply = QRect(0, 0, replyWidth, h + 2 * s.replyPaddingV);
            layout.replyTappable = !recalled && loaded;
            contentWidth = replyWidth;
            contentHeight = layout.reply.height() + s.replyGap;
        }
        // The one preview follows the message's first qualifying link, as the conversation's preview chooses it:
        // a share card or a web page card. Texts without an address skip a second link parse.
        const bool mayLink = isText
            && (message.text.contains(QLatin1String("://")) || message.text.contains(QLatin1String("www."), Qt::CaseInsensitive));
        const ConversationPreviewChoice choice = mayLink ? ConversationPreviewChoice::of(message) : ConversationPreviewChoice {};
        const std::optional<ChatShareReference> shareReference = choice.share;
        // When the card stands alone no text object is made, so textHit() finds nothing in such a
        // row.
        const bool shareOnly = shareReference && conversationShareCardStandsAlone(message);
        if (shareReference)
            layout.shareLink = shareReference->link;
        layout.webLink = choice.web;
        // Remembered now, because contentHeight moves on past the text before the origin is known.
        int textTop = contentHeight;
        if (!shareOnly) {
            // A reused text is changed in place, so earlier layouts that share it see the new
            // style, message and width too.
            layout.text = reuse ? std::move(reuse) : std::make_shared<ConversationMessageText>();
            layout.text->setStyle(ConversationMessageTextStyle::forBubble(mine));
            layout.text->setCurrentUserId(input.currentUserId);
            // Set either way: a text taken over from the row's previous layout may hold an older resolver.
            if (input.userName) {
                // Captured by value because the text outlives this call; a reference to the input
                // could be left dangling.
                const MessageTimelineNameResolver names = input.userName;
                layout.text->setMentionNameResolver(
                    [names](const ImMentionEntity &mention) { return names(mention.displayName, mention.imUserId); });
            } else {
                layout.text->setMentionNameResolver({});
            }
            // The link the share card stands for is drawn once, as the card.
            layout.text->setMessage(message, layout.shareLink);
            const QSizeF size = layout.text->layout(maxInner);
            contentWidth = std::max(contentWidth, int(std::ceil(size.width())));
            contentHeight += int(std::ceil(size.height()));
        }
        if (shareReference) {
            const ChatPreviewStyle &preview = rowSharePreviewStyle(mine);
            const std::optional<ImContentShare> share = rowSharePolicy().contentShare(message, shareReference->link);
            // The token is set only when the message's own data is not enough. While it stays
            // empty, the model is not asked and the card is resolved from an empty fetch.
            if (ChatSharePreviewCardContent::needsFetch(share))
                layout.shareFetchToken = shareReference->token;
            const ChatSharePreviewCardContent::Fetched fetched = layout.shareFetchToken.isEmpty()
                ? ChatSharePreviewCardContent::Fetched {}
                : model.shareFetch(layout.shareFetchToken);
            layout.shareContent = ChatSharePreviewCardContent::resolve(share, fetched);
            const int above = shareOnly ? 0 : preview.gapAbove;
            const int shareHeight = ChatSharePreviewCard::cardHeight(layout.shareContent, preview);
            layout.share = QRect(0, contentHeight + above, maxInner, shareHeight);
            // A card takes the full inner width, so the bubble grows to the column even around a
            // short text.
            contentWidth = maxInner;
            contentHeight += above + shareHeight;
        }
        if (layout.webLink) {
            const QString urlText = layout.webLink->uri.toString(QUrl::FullyEncoded);
            layout.webPreview = model.webPreview(urlText);
            layout.webAccent = rowAccent(s, row->role);
            const ChatPreviewStyle &preview = rowSharePreviewStyle(mine);
            const int cardHeight = ConversationWebPreview::cardHeight(layout.webPreview, layout.webLink->uri.host(), maxInner, preview);
            // This card height already includes the gap above, unlike the share card's. With
            // content at 60, a gap of 8 and a height of 88, the card starts at 68, is 80 high and
            // ends at 148. Without a height, web stays null while webLink remains set.
            if (cardHeight > 0) {
                layout.web = QRect(0, contentHeight + preview.gapAbove, maxInner, cardHeight - preview.gapAbove);
                contentWidth = maxInner;
                contentHeight += cardHeight;
            }
        }
        // The size is final here, so the bubble can be aligned and the parts moved from content to
        // row coordinates.
        layout.bubble = place(contentWidth + 2 * pad, y, contentHeight + 2 * pad);
        const QPoint origin = layout.bubble.topLeft() + QPoint(pad, pad);
        if (!layout.reply.isNull()) {
            layout.reply.moveTopLeft(origin);
            const int left = layout.reply.left() + s.replyBar + s.replyPaddingH;
            const int top = layout.reply.top() + s.replyPaddingV;
            const int room = layout.reply.right() - s.replyPaddingH - left + 1;
            const QFontMetrics bold(s.replyName.font);
            // Must make the same choice as the measuring step above, or the title and text would
            // no longer fill the height reserved for the quote.
            const int titleHeight = layout.replyText.isEmpty() ? small.height() : std::max(bold.height(), layout.replyBadge ? layout.replyBadge->rect.height() : 0);
            layout.replyTitleRect = QRect(left, top, room, titleHeight);
            if (layout.replyBadge) {
                const int titleWidth = bold.horizontalAdvance(layout.replyTitle);
                layout.replyBadge->rect.moveTopLeft(QPoint(left + titleWidth + 4, top + (titleHeight - layout.replyBadge->rect.height()) / 2));
            }
            layout.replyTextRect = QRect(left, top + titleHeight + 2, room, small.height());
        }
        layout.textOrigin = origin + QPoint(0, textTop);
        // top() still holds the offset inside the content box, so adding the origin shifts the
        // card without measuring it again.
        if (!layout.share.isNull())
            layout.share.moveTopLeft(origin + QPoint(0, layout.share.top()));
        if (!layout.web.isNull())
            layout.web.moveTopLeft(origin + QPoint(0, layout.web.top()));
    }
    y = layout.bubble.bottom() + 1;

    if (mine && isText && !row->isRevoking)
        layout.indicator = QRect(layout.bubble.left() - s.avatarGap - s.indicatorSize, layout.bubble.top(), s.indicatorSize, s.indicatorSize);

    if (mine && row->isRunEnd) {
        // Reserved whether or not a receipt shows, so rows do not jump when one arrives.
        const int reserved = smallLine + s.receiptTop;
        const C2cReadReceiptLabel::Status status = C2cReadReceiptLabel::status(message, input.peerReadTime);
        // The one-to-one receipt is tried first; group receipts are looked up only if it has no
        // status. A group message without an entry passes null to lookFor().
        if (status != C2cReadReceiptLabel::Status::None) {
            layout.receiptText = C2cReadReceiptLabel::text(status);
            layout.receiptColor = status == C2cReadReceiptLabel::Status::Read ? s.readText : s.muted;
        } else if (input.isGroup) {
            const auto receipt = input.groupReadReceipts.constFind(message.id);
            if (const auto look = GroupReadReceiptLabel::lookFor(
                    message, receipt == input.groupReadReceipts.constEnd() ? nullptr : &*receipt)) {
                layout.receiptText = look->text;
                layout.receiptColor = look->color;
                layout.receiptIsGroup = true;
            }
        }
        // Without a receipt the text is empty and the rect is 1 wide, not null, so receiptText
        // tells whether there is one.
        const int receiptWidth = small.horizontalAdvance(layout.receiptText) + 1;
        layout.receipt = QRect(columnRight - receiptWidth, y + s.receiptTop, receiptWidth, smallLine);
        y += reserved;
    }
    if (draft) {
        y += s.draftGap;
        // The bar needs both the uploading phase and a known progress; otherwise progressValue
        // stays at -1. Progress is a percentage: 45 becomes 0.45, and values outside 0 to 100 are
        // clamped.
        if (draft->phase() == ImMediaPhase::uploading && draft->progress()) {
            layout.progressValue = std::clamp(*draft->progress() / 100.0, 0.0, 1.0);
            layout.progress = QRect(columnRight - s.progressWidth, y, s.progressWidth, s.progressHeight);
            y += s.progressHeight + s.draftGap;
        }
        layout.draftLabel = draft->label();
        if (!layout.draftLabel.isEmpty()) {
            const int w = small.horizontalAdvance(layout.draftLabel) + 1;
            layout.draftLabelRect = QRect(columnRight - std::min(w, columnWidth), y, std::min(w, columnWidth), small.height());
            y += small.height();
        }
    }
    // A bubble shorter than the avatar must not cut it off: content ending at 30 beside an avatar
    // of 36 gives 36.
    const int contentBottom = std::max(y, layout.avatar.isNull() ? 0 : layout.avatar.bottom() + 1);
    layout.height = contentBottom + row->bottomGap + lastExtra;
    return layout;
}

// Subtracting textOrigin turns row coordinates into those of the text. Rows of other content and
// cards standing alone have no text and give no hit.
std::optional<ConversationMessageTextHit> MessageRowLayout::textHit(QPoint point) const
{
    if (!text || content != Content::Text)
        return std::nullopt;
    return text->hitTest(QPointF(point - textOrigin));
}

// The order decides. Avatar, delivery mark and receipt lie outside the bubble, so they are tested
// before points outside it are rejected. Inside, the quote, cards and links come before the bubble
// as a whole.
MessageRowHitKind MessageRowLayout::hitTest(QPoint point) const
{
    if (form != Form::Normal)
        return MessageRowHitKind::None;
    if (!avatar.isNull() && avatar.contains(point))
        return MessageRowHitKind::Avatar;
    if (!indicator.isNull() && indicator.contains(point))
        return MessageRowHitKind::FailedMark; // the caller checks that the message failed
    // A one-to-one receipt fills the same rect but is not a target, hence the flag.
    if (receiptIsGroup && receipt.contains(point))
        return MessageRowHitKind::GroupReceipt;
    if (!bubble.contains(point))
        return MessageRowHitKind::None;
    if (content == Content::Revoking)
        return MessageRowHitKind::None;
    if (!reply.isNull() && reply.contains(point))
        return MessageRowHitKind::ReplyPreview;
    if (!share.isNull() && share.contains(point))
        return MessageRowHitKind::Share;
    if (!web.isNull() && web.contains(point))
        return MessageRowHitKind::WebPreview;
    if (const auto hit = textHit(point))
        return hit->kind == ConversationMessageTextHit::Kind::Link ? MessageRowHitKind::Link : MessageRowHitKind::Mention;
    switch (content) {
    case Content::Image:
        return MessageRowHitKind::Image;
    case Content::Voice:
        return MessageRowHitKind::Voice;
    case Content::File:
        return MessageRowHitKind::File;
    // Revoking has already returned, so this is a text bubble hit beside its links, mentions and
    // cards.
    default:
        return MessageRowHitKind::Bubble;
    }
}
