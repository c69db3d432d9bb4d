/*
 * Paints managed posts and comments as cards, measures their rows and places their buttons.
 * managedCardLayout is the single source of geometry: sizeHint takes its height, paint its blocks
 * and buttons its bottom strip, so the three agree as long as they get a rectangle of the same
 * width. The item comes out of the model index through PagedListModel::itemOf, and an index
 * without one gives a row of no height and no drawing. The context decides only the label and
 * state of the removal button, not the height, so after setContext the view needs a repaint but no
 * new layout.
 */
#include "components/mine/managed_comment_delegate.h"

#include "components/common/nuvo_wrapped_text.h"
#include "components/community/moderation_timeline.h"
#include "components/mine/managed_comment_style.h"
#include "components/mine/mine_style.h"
#include "stores/paging/paged_list_model.h"
#include "utils/text.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

// The text broken into lines of that width, at most maxLines, the last one elided when more would follow.
QStringList managedWrappedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    // An empty text or no width gives no lines, so the block measures 0 high and draws nothing.
    if (text.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    layout.setTextOption(NuvoWrappedText::option());
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last permitted line takes all the text still left, not just what fits, so that
        // eliding can tell whether more follows. With maxLines 2 the first line is kept as broken
        // and the second starts from everything after it. maxLines must be at least 1, as 0 would
        // never match here.
        if (lines.size() == maxLines - 1) {
            // simplified() turns line breaks into spaces, which keeps the remainder on one line.
            const QString rest = text.mid(line.textStart()).simplified();
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

// Must use the same line step as drawManagedLines, or the blocks below would overlap the text or
// leave a gap: 3 lines with a spacing of 20 take 60.
int managedLinesHeight(const QStringList &lines, const QFont &font)
{
    return int(lines.size()) * QFontMetrics(font).lineSpacing();
}

// Draws with the pen the caller has set, and uses only the top, left and width of the box, so
// nothing is clipped at its bottom.
void drawManagedLines(QPainter *painter, const QStringList &lines, const QFont &font, const QRect &box)
{
    const QFontMetrics metrics(font);
    painter->setFont(font);
    int y = box.top();
    for (const QString &line : lines) {
        painter->drawText(QRect(box.left(), y, box.width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}

// Where every block of a card goes, worked out the same way for measuring, painting and tapping.
struct ManagedCardLayout final {
    QRect card;
    QRect inner;
    QRect header;
    // Set only for a removed item, which then has no body and no reply.
    QRect notice;
    QRect body;
    QStringList bodyLines;
    // Stays null without a reply; painting goes by replyLines being empty.
    QRect reply;
    QStringList replyLines;
    QRect source;
    QRect title;
    QStringList titleLines;
    QRect actor;
    QRect reason;
    QStringList reasonLines;
    // The y of the one-pixel rule above the buttons.
    int divider = 0;
    QRect buttons;
    // The whole row, with the gap above the card counted in.
    int height = 0;
};

// Stacks the blocks from top to bottom, with y as the running edge. Only the left, top and width
// of rect matter, which lets sizeHint pass a height of 0 and still get the positions that paint
// will use.
ManagedCardLayout managedCardLayout(const ManagedComment &item, const QRect &rect)
{
    const ManagedCommentStyle &style = ManagedCommentStyle::standard();
    ManagedCardLayout at;
    const QRect card = rect.adjusted(style.pageInset, style.cardGap, -style.pageInset, 0);
    const int left = card.left() + style.cardPadding;
    // A row of 360 leaves a card of 360 - 2 * 16 = 328 and a text width of 328 - 2 * 14 = 300. A
    // very narrow row stops at 0 instead of going negative.
    const int width = std::max(0, card.width() - 2 * style.cardPadding);
    const QFontMetrics small(style.smallFont);
    int y = card.top() + style.cardPadding;
    const int headerHeight = std::max(QFontMetrics(style.authorFont).height(), small.height());
    at.header = QRect(left, y, width, headerHeight);
    y += headerHeight + style.lineGap;
    if (item.deleted) {
        at.notice = QRect(left, y, width, style.noticeHeight);
        y += style.noticeHeight;
    } else {
        // The placeholder stands in only for absent content; content that is present but empty
        // takes no height.
        const QString content = item.content.value_or(item.isPost() ? QStringLiteral("帖子不可用") : QStringLiteral("评论不可用"));
        at.bodyLines = managedWrappedLines(content, style.bodyFont, width, style.contentLines);
        at.body = QRect(left, y, width, managedLinesHeight(at.bodyLines, style.bodyFont));
        y += at.body.height();
        // A reply of nothing but blanks counts as no reply, so it gets neither the gap nor the
        // box.
        const QString reply = Text::trim(item.replyContent.value_or(QString()));
        if (!reply.isEmpty()) {
            y += style.lineGap;
            // Wrapped inside the box's padding, 300 - 2 * 8 = 284 wide, and the same padding is
            // added back to the height. paint must inset by the same amount.
            at.replyLines = managedWrappedLines(
                QStringLiteral("回复：") + reply, style.smallFont, width - 2 * style.replyPadding, style.replyLines);
            at.reply = QRect(left, y, width, managedLinesHeight(at.replyLines, style.smallFont) + 2 * style.replyPadding);
            y += at.reply.height();
        }
    }
    y += style.lineGap;
    at.source = QRect(left, y, width, small.lineSpacing());
    y += at.source.height();
    const QString title = item.isPost() ? item.postTitle : QStringLiteral("关联帖子：") + item.postTitle;
    at.titleLines = managedWrappedLines(title, style.smallFont, width, style.titleLines);
    at.title = QRect(left, y, width, managedLinesHeight(at.titleLines, style.smallFont));
    y += at.title.height();
    if (item.deleted) {
        y += style.lineGap;
        at.actor = QRect(left, y, width, small.lineSpacing());
        y += at.actor.height();
        at.reasonLines = managedWrappedLines(ManagedCommentDelegate::reasonLine(item), style.smallFont, width, 3);
        at.reason = QRect(left, y, width, managedLinesHeight(at.reasonLines, style.smallFont));
        y += at.reason.height();
    }
    y += style.lineGap;
    at.divider = y;
    // The extra 1 is the rule itself: with the divider at 206 the buttons start at 213.
    y += style.lineGap + 1;
    at.buttons = QRect(left, y, width, style.buttonHeight);
    y += style.buttonHeight + style.cardPadding;
    // The card's bottom is known only now; until here just its left, top and width were used.
    at.card = QRect(card.left(), card.top(), card.width(), y - card.top());
    at.inner = QRect(left, card.top() + style.cardPadding, width, 0);
    at.height = y - rect.top();
    return at;
}

// Leaves the opacity at 1.0, since a disabled button's fading would otherwise carry over to the
// next one drawn. The radius is half the height, so a button 32 high has fully round ends of 16.
void paintManagedButton(QPainter *painter, const ManagedCommentButton &button)
{
    const MineStyle &mine = MineStyle::standard();
    const ManagedCommentStyle &style = ManagedCommentStyle::standard();
    painter->setOpacity(button.enabled ? 1.0 : 0.45);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(button.danger ? mine.danger : mine.hairline, 1));
    const qreal radius = button.rect.height() / 2.0;
    painter->drawRoundedRect(QRectF(button.rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter->setPen(button.danger ? mine.danger : mine.brand);
    painter->setFont(style.buttonFont);
    painter->drawText(button.rect, Qt::AlignCenter, button.label);
    painter->setOpacity(1.0);
}

} // namespace

ManagedCommentDelegate::ManagedCommentDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QString ManagedCommentDelegate::reasonLabel(const std::optional<QString> &code)
{
    // Built once, on the first call, and shared by all later ones.
    static const QHash<QString, QString> kLabels {
        { QStringLiteral("spam"), QStringLiteral("垃圾广告") },
        { QStringLiteral("harassment"), QStringLiteral("骚扰辱骂") },
        { QStringLiteral("pornography"), QStringLiteral("色情低俗") },
        { QStringLiteral("violence"), QStringLiteral("暴力内容") },
        { QStringLiteral("fraud"), QStringLiteral("欺诈引流") },
        { QStringLiteral("illegal_content"), QStringLiteral("违法违规") },
        { QStringLiteral("privacy_violation"), QStringLiteral("侵犯隐私") },
        { QStringLiteral("copyright"), QStringLiteral("侵犯版权") },
        { QStringLiteral("platform_policy"), QStringLiteral("违反平台规则") },
        { QStringLiteral("other"), QStringLiteral("其他原因") },
    };
    return code ? kLabels.value(*code, QStringLiteral("已处理")) : QStringLiteral("已处理");
}

QString ManagedCommentDelegate::reasonLine(const ManagedComment &item)
{
    QString line = reasonLabel(item.deleteReasonCode);
    if (item.deleteReasonNote && !item.deleteReasonNote->isEmpty())
        line += QStringLiteral("：") + *item.deleteReasonNote;
    return line;
}

bool ManagedCommentDelegate::isOwn(const ManagedComment &item) const
{
    // With no own user id set, no item counts as own, whatever its user id.
    return m_context.ownUserId && item.userId == m_context.ownUserId;
}

bool ManagedCommentDelegate::removalOffered(const ManagedComment &item) const
{
    // actionsOpen closes removal for own items as well. When it is open, own items need nothing
    // more, while those of others also need hideOffered.
    return m_context.actionsOpen && (isOwn(item) || m_context.hideOffered);
}

// Lists the buttons in reading order, Open before Remove, but places them from the right edge. A
// caller matching a click must pass the rectangle the row was painted with.
QList<ManagedCommentButton> ManagedCommentDelegate::buttons(const ManagedComment &item, const QRect &rect) const
{
    const ManagedCommentStyle &style = ManagedCommentStyle::standard();
    const ManagedCardLayout at = managedCardLayout(item, rect);
    QList<ManagedCommentButton> placed;
    ManagedCommentButton open;
    open.action = ManagedCommentAction::Open;
    // Only a removed post loses its Open button's use. A removed comment keeps it, because the
    // button leads to the post it belongs to.
    const bool stopped = item.deleted && item.isPost();
    open.label = stopped ? QStringLiteral("已停止展示") : QStringLiteral("查看原帖");
    open.enabled = !stopped;
    placed.append(open);
    // A removed item has no second removal. Otherwise the button is present even when it cannot be
    // used, merely disabled.
    if (!item.deleted) {
        ManagedCommentButton remove;
        remove.action = ManagedCommentAction::Remove;
        remove.label = isOwn(item) ? QStringLiteral("删除") : QStringLiteral("违规处理");
        remove.enabled = removalOffered(item);
        remove.danger = true;
        placed.append(remove);
    }
    const QFontMetrics metrics(style.buttonFont);
    // QRect::right() is the last pixel inside, so 1 is added to get the edge: a strip from 30 with
    // width 300 gives 330. A last button 50 wide then starts at 280 and the one before it ends at
    // 280 - 8 = 272.
    int right = at.buttons.right() + 1;
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        const int width = metrics.horizontalAdvance(it->label) + 2 * style.buttonPadding;
        it->rect = QRect(right - width, at.buttons.top(), width, at.buttons.height());
        right = it->rect.left() - style.buttonGap;
    }
    return placed;
}

QSize ManagedCommentDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ManagedComment *item = PagedListModel::itemOf<ManagedComment>(index);
    if (!item)
        return QSize(option.rect.width(), 0);
    const int width = option.rect.width() > 0 ? option.rect.width() : 360;
    return QSize(width, managedCardLayout(*item, QRect(0, 0, width, 0)).height);
}

// Relies on the row having the width that sizeHint measured, since another width wraps the text
// differently and changes the height needed. save and restore keep the pens, fonts and hints from
// reaching the next row.
void ManagedCommentDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ManagedComment *item = PagedListModel::itemOf<ManagedComment>(index);
    if (!item)
        return;
    const MineStyle &mine = MineStyle::standard();
    const ManagedCommentStyle &style = ManagedCommentStyle::standard();
    const ManagedCardLayout at = managedCardLayout(*item, option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(mine.surface);
    painter->drawRoundedRect(QRectF(at.card), mine.cardRadius, mine.cardRadius);

    const QFontMetrics small(style.smallFont);
    const QString time = moderationTime(item->createdAt);
    // The 8 keeps the author's name off the time. With a header of 300 and a time 70 wide, the
    // name is elided at 222; without a time it has the full width.
    const int timeWidth = time.isEmpty() ? 0 : small.horizontalAdvance(time) + 8;
    painter->setFont(style.smallFont);
    painter->setPen(mine.muted);
    if (!time.isEmpty())
        painter->drawText(at.header, Qt::AlignRight | Qt::AlignVCenter, time);
    painter->setFont(style.authorFont);
    painter->setPen(mine.ink);
    const QRect author = at.header.adjusted(0, 0, -timeWidth, 0);
    painter->drawText(author, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(style.authorFont).elidedText(item->authorName, Qt::ElideRight, author.width()));

    if (item->deleted) {
        QColor ground = mine.muted;
        ground.setAlphaF(float(mine.noticeTint));
        painter->setPen(Qt::NoPen);
        painter->setBrush(ground);
        painter->drawRoundedRect(QRectF(at.notice), style.replyRadius, style.replyRadius);
        const int icon = mine.settings.noticeIconSize;
        const QRect mark(at.notice.left() + style.replyPadding, at.notice.center().y() - icon / 2, icon, icon);
        painter->setPen(QPen(mine.muted, 1.4));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(QRectF(mark).adjusted(1.5, 1.5, -1.5, -1.5));
        painter->setFont(style.smallFont);
        painter->drawText(mark, Qt::AlignCenter, QStringLiteral("i"));
        // The text starts one lineGap after the icon's right edge, so it moves along with the icon
        // size.
        painter->drawText(at.notice.adjusted(mark.right() - at.notice.left() + style.lineGap, 0, 0, 0),
            Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("系统提示：") + (item->isPost() ? QStringLiteral("帖子已停止展示") : QStringLiteral("评论已停止展示")));
    } else {
        painter->setPen(mine.ink);
        drawManagedLines(painter, at.bodyLines, style.bodyFont, at.body);
        if (!at.replyLines.isEmpty()) {
            QColor tint = mine.brand;
            tint.setAlphaF(float(mine.noticeTint));
            painter->setPen(Qt::NoPen);
            painter->setBrush(tint);
            painter->drawRoundedRect(QRectF(at.reply), style.replyRadius, style.replyRadius);
            painter->setPen(mine.muted);
            // The inset matches the width at which the reply was wrapped and the height given to
            // its box.
            drawManagedLines(painter, at.replyLines, style.smallFont,
                at.reply.adjusted(style.replyPadding, style.replyPadding, -style.replyPadding, -style.replyPadding));
        }
    }
    // The two branches above leave different pens and fonts behind, so both are set again for the
    // lines that follow.
    painter->setPen(mine.muted);
    painter->setFont(style.smallFont);
    painter->drawText(at.source, Qt::AlignLeft | Qt::AlignVCenter,
        small.elidedText(QStringLiteral("来自 ") + item->communityName, Qt::ElideRight, at.source.width()));
    drawManagedLines(painter, at.titleLines, style.smallFont, at.title);
    if (item->deleted) {
        const QString deletedAt = moderationTime(item->deletedAt);
        const QString actor = deletedAt.isEmpty() ? item->actorName : item->actorName + QStringLiteral(" · ") + deletedAt;
        painter->setFont(style.smallFont);
        painter->drawText(at.actor, Qt::AlignLeft | Qt::AlignVCenter, small.elidedText(actor, Qt::ElideRight, at.actor.width()));
        drawManagedLines(painter, at.reasonLines, style.smallFont, at.reason);
    }
    painter->setPen(QPen(mine.hairline, 1));
    painter->drawLine(at.buttons.left(), at.divider, at.buttons.right(), at.divider);
    // buttons works out the layout anew from the same row rectangle, so what is drawn matches what
    // a click is tested against.
    for (const ManagedCommentButton &button : buttons(*item, option.rect))
        paintManagedButton(painter, button);
    painter->restore();
}
