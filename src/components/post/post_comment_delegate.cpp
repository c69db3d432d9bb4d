/*
 * Measures, paints and hit-tests the rows of a comment list: comments, replies, thread actions and
 * the loading, failed and empty states. For a comment or reply, geometry places every part from
 * the row's data and rectangle, and sizeHint, paintComment and hitAt all go through it, so what is
 * drawn, how tall it is and where it reacts stay in step. postThreadActionRects does the same for
 * thread actions. Rows are read from the model on each call and no layout is cached, so a change
 * in the data shows with the next measuring and painting. Clicks are only translated into a Hit
 * value, which the caller acts on.
 */
#include "components/post/post_comment_delegate.h"

#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_wrapped_text.h"
#include "components/post/post_comment_list_model.h"
#include "components/post/post_comment_style.h"
#include "components/post/post_detail_labels.h"
#include "platform/images/image_loader.h"
#include "stores/messages/user_display_name_context.h"
#include "utils/clock.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

// Size of a comment text in wrapped lines: the count of the full text, the count left after
// folding, and the height of the shown lines only.
struct PostCommentTextBlock {
    int totalLines = 0;
    int shownLines = 0;
    int height = 0;
};

// Wraps the text with the same options as paintComment. Both must break lines alike, or the
// reserved height would no longer match the lines drawn.
PostCommentTextBlock measurePostCommentText(const QString &text, const QFont &font, int width, bool expanded)
{
    const PostCommentStyle &s = PostCommentStyle::standard();
    QTextLayout layout(text, font);
    layout.setTextOption(NuvoWrappedText::option());
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, 1));
        ++lines;
    }
    layout.endLayout();
    PostCommentTextBlock block;
    block.totalLines = std::max(lines, 1);
    // If the fold were at 5 lines, a text of 9 would show 5 when collapsed and 9 when expanded,
    // while one of 3 shows 3 either way.
    block.shownLines = expanded ? block.totalLines : std::min(block.totalLines, s.collapsedLines);
    // Counts the font's own line spacing rather than the laid out line heights, because
    // paintComment advances by this same step.
    block.height = block.shownLines * QFontMetrics(font).lineSpacing();
    return block;
}

// Without a state the comment is reported as deleted, while a state that isn't recognized gets the
// general "not visible for now" text.
QString postNoticeReason(const std::optional<QString> &state)
{
    if (!state)
        return QStringLiteral("该评论已删除");
    if (*state == QLatin1String("temporarily_hidden"))
        return QStringLiteral("该评论暂不可见，等待平台审核");
    if (*state == QLatin1String("platform_removed"))
        return QStringLiteral("该评论因违规已移除");
    if (*state == QLatin1String("author_deleted"))
        return QStringLiteral("该评论已由作者删除");
    return QStringLiteral("该评论暂不可见");
}

QColor postNoticeColor(const std::optional<QString> &state)
{
    const PostCommentStyle &s = PostCommentStyle::standard();
    // An empty optional is unequal to every string, so a missing state falls through to grey, as
    // do a deletion by the author and an unknown state.
    if (state == QStringLiteral("temporarily_hidden"))
        return s.noticeAmber;
    if (state == QStringLiteral("platform_removed"))
        return s.noticeRed;
    return s.noticeGrey;
}

QString postThreadActionLabel(const PostCommentRow &row, PostCommentRow::ThreadAction action)
{
    switch (action) {
    case PostCommentRow::ThreadAction::expand:
        // A count below 1 gives nothing useful to print, so the label goes without a number; with
        // 3 replies left it reads "展开 3 条回复".
        return row.remainingReplies < 1 ? QStringLiteral("展开更多回复")
                                        : QStringLiteral("展开 %1 条回复").arg(row.remainingReplies);
    case PostCommentRow::ThreadAction::loadMore:
        return QStringLiteral("展开更多回复");
    case PostCommentRow::ThreadAction::retry:
        return QStringLiteral("加载失败，点击重试");
    case PostCommentRow::ThreadAction::collapse:
        break;
    }
    return QStringLiteral("收起");
}

// Left inset of the thread box. It adds up to the text column of a root comment, so replies and
// thread actions start right under the parent's text.
int postThreadIndent()
{
    const PostCommentStyle &s = PostCommentStyle::standard();
    return s.paddingH + s.rootAvatar + s.avatarGap;
}

void paintPostSpinner(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    QPen pen(color, 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // drawArc takes sixteenths of a degree: it starts at 12 o'clock and runs counterclockwise over
    // three quarters of the circle. The inset of 2 keeps the 2 px pen inside the box.
    painter.drawArc(box.adjusted(2, 2, -2, -2), 90 * 16, 270 * 16);
    painter.restore();
}

// The thread action rectangles of a row, in order, after an optional spinner.
QList<QRect> postThreadActionRects(const PostCommentRow &row, const QRect &rect)
{
    const PostCommentStyle &s = PostCommentStyle::standard();
    const QFontMetrics metrics(s.small.font);
    // The 8 px is the inner padding of the thread box, the same that paintThreadActions leaves
    // before the spinner. While loading, the actions move right by the spinner and a gap of 12.
    int left = rect.left() + postThreadIndent() + 8;
    if (row.threadLoading)
        left += s.spinnerSize + 12;
    QList<QRect> rects;
    for (const PostCommentRow::ThreadAction action : row.actions) {
        // The width covers the short rule, a gap of 6 and the label, so the rule belongs to the
        // clickable area; the 16 px between two actions doesn't.
        const int width = s.threadRule + 6 + metrics.horizontalAdvance(postThreadActionLabel(row, action));
        rects.append(QRect(left, rect.top(), width, s.threadActionHeight));
        left += width + 16;
    }
    return rects;
}

} // namespace

// Places of the parts of one comment, in the coordinates of the row rectangle passed to geometry.
// A part that is absent keeps a null rectangle, which contains no point: the toggle of a short
// text, or the reply, like and menu areas of a deleted comment.
struct PostCommentDelegate::Geometry {
    QRect content; // the row minus the thread box inset
    QRect avatar;
    QRect name;
    QRect body;
    bool notice = false;
    PostCommentTextBlock text;
    QRect toggle;
    QRect meta;
    QRect reply;
    QRect like;
    QRect menu;
    int height = 0;
};

PostCommentDelegate::PostCommentDelegate(PostCommentListModel *model, QWidget *view, Clock &clock, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_view(view)
    , m_clock(clock)
{
}

void PostCommentDelegate::setImageLoader(ImageLoader *loader)
{
    m_avatars.bind(loader, m_view);
}

// The display name context is looked up through the view; without a view the name stored with the
// comment is used as it is.
QString PostCommentDelegate::authorName(const PostCommentRow &row) const
{
    UserDisplayNameArgs person;
    person.userId = row.comment.author.id;
    person.deleted = row.comment.author.isDeletedUser;
    return m_view ? UserDisplayNameContext::userName(m_view, row.comment.author.displayName, person)
                  : row.comment.author.displayName;
}

// The text as measured and as drawn, including the "回复 @name：" lead of a reply that answers
// someone. paintComment finds the name by its position in this lead, so a change to the wording
// must be made there too.
QString PostCommentDelegate::commentText(const PostCommentRow &row) const
{
    // QTextLayout breaks lines only at a line separator, not at the newlines users type.
    QString content = row.comment.content;
    content.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    if (row.kind != PostCommentRow::Kind::reply || !row.comment.replyToAuthor)
        return content;
    const FeedAuthor &to = *row.comment.replyToAuthor;
    UserDisplayNameArgs person;
    person.userId = to.id;
    person.deleted = to.isDeletedUser;
    const QString name = m_view ? UserDisplayNameContext::userName(m_view, to.displayName, person) : to.displayName;
    return QStringLiteral("回复 @") + name + QStringLiteral("：") + content;
}

// Works from the top down, with y as the next free line. Only the left, top and width of rowRect
// shape the result; the needed height comes back in g.height, so a rectangle of height 0 is enough
// for measuring.
PostCommentDelegate::Geometry PostCommentDelegate::geometry(const PostCommentRow &row, const QRect &rowRect) const
{
    const PostCommentStyle &s = PostCommentStyle::standard();
    Geometry g;
    const bool reply = row.kind == PostCommentRow::Kind::reply;
    const int avatar = reply ? s.replyAvatar : s.rootAvatar;
    const int padV = reply ? s.paddingV / 2 : s.paddingV;
    // A reply sits in a box inset on the left by the thread indent and on the right by the row
    // padding; a root comment uses the full row.
    g.content = reply ? QRect(rowRect.left() + postThreadIndent(), rowRect.top(),
                            rowRect.width() - postThreadIndent() - s.paddingH, rowRect.height())
                      : rowRect;
    const int inner = reply ? 8 : s.paddingH;
    g.avatar = QRect(g.content.left() + inner, g.content.top() + padV, avatar, avatar);
    // QRect::right() is the last pixel inside, not the edge after it, hence the + 1 here and after
    // bottom(): an avatar 40 wide at x 16 has right() 55, and the gap starts at 56.
    const int textLeft = g.avatar.right() + 1 + s.avatarGap;
    // The floor of 40 keeps the text width positive in a very narrow view, where the subtraction
    // could go below zero.
    const int textWidth = std::max(g.content.right() - (reply ? 8 : s.paddingH) - textLeft, 40);
    const QFontMetrics nameMetrics(s.name.font);
    g.name = QRect(textLeft, g.content.top() + padV, textWidth, nameMetrics.height());
    int y = g.name.bottom() + 1 + s.lineGap;
    g.notice = row.comment.isDeleted;
    if (g.notice) {
        const QFontMetrics small(s.small.font);
        const QString text = QStringLiteral("系统提示：") + postNoticeReason(row.comment.presentationState);
        // Takes off the same padding, icon and gap of 6 that paintComment leaves around the notice
        // text, so both wrap it at the same width.
        const int textArea = textWidth - 2 * s.noticePadding - s.noticeIcon - 6;
        // The height of 10000 is only room for wrapping; the returned rectangle has the height the
        // text really takes.
        const QRect bound = small.boundingRect(QRect(0, 0, std::max(textArea, 20), 10000), Qt::TextWordWrap, text);
        g.body = QRect(textLeft, y, textWidth, bound.height() + 2 * s.noticePadding);
        y = g.body.bottom() + 1;
    } else {
        g.text = measurePostCommentText(commentText(row), s.body.font, textWidth, row.textExpanded);
        g.body = QRect(textLeft, y, textWidth, g.text.height);
        y = g.body.bottom() + 1;
        // An expanded text keeps its toggle whatever its length, so it can be folded again.
        if (g.text.totalLines > s.collapsedLines || row.textExpanded) {
            const QFontMetrics small(s.small.font);
            g.toggle = QRect(textLeft, y + 2, small.horizontalAdvance(QStringLiteral("展开")) + 8, small.height());
            y = g.toggle.bottom() + 1;
        }
    }
    g.meta = QRect(textLeft, y + s.lineGap, textWidth, s.metaHeight);
    const QFontMetrics small(s.small.font);
    const QString time = PostDetailLabels::timeLabel(row.comment.createdAt, m_clock.now());
    if (!row.comment.isDeleted) {
        // The reply label follows the time text by 12 px, so its place depends on how long that
        // text is now and moves when, say, the label grows by a character.
        const int replyLeft = textLeft + small.horizontalAdvance(time) + 12;
        g.reply = QRect(replyLeft, g.meta.top(), small.horizontalAdvance(QStringLiteral("回复")) + 8, s.metaHeight);
        g.menu = QRect(g.meta.right() + 1 - s.menuWidth, g.meta.top(), s.menuWidth, s.metaHeight);
        // The like area begins 6 px above the meta line and ends level with it, giving the heart
        // and the count below it more height.
        g.like = QRect(g.menu.left() - s.likeWidth, g.meta.top() - 6, s.likeWidth, s.metaHeight + 6);
    }
    // Measured from the row's top and closed by the same padding as above: a meta line ending at y
    // 91 in a row starting at 0, with a padding of 12, gives 92 + 12 = 104.
    g.height = g.meta.bottom() + 1 + padV - rowRect.top();
    return g;
}

QSize PostCommentDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const PostCommentStyle &s = PostCommentStyle::standard();
    const PostCommentRow &row = m_model->rowAt(index.row());
    // An option without a width falls back to the view's width, and to 400 without a view. The
    // width decides the wrapping and so the height.
    const int width = option.rect.width() > 0 ? option.rect.width() : (m_view ? m_view->width() : 400);
    switch (row.kind) {
    case PostCommentRow::Kind::loading:
    case PostCommentRow::Kind::failed:
    case PostCommentRow::Kind::empty:
        return {width, s.stateRowHeight};
    case PostCommentRow::Kind::threadActions:
        // paintThreadActions fills only the action height, so the extra half padding stays a plain
        // strip below the box.
        return {width, s.threadActionHeight + s.paddingV / 2};
    case PostCommentRow::Kind::root:
    case PostCommentRow::Kind::reply:
        break;
    }
    return {width, geometry(row, QRect(0, 0, width, 0)).height};
}

// Tells whether the full text has more lines than the fold, expanded or not, since totalLines
// ignores folding. A deleted comment shows a notice instead of its text and never exceeds it. The
// row must exist in the model.
bool PostCommentDelegate::textExceedsFold(int row, int rowWidth) const
{
    const PostCommentRow &data = m_model->rowAt(row);
    const Geometry g = geometry(data, QRect(0, 0, rowWidth, 0));
    return !g.notice && g.text.totalLines > PostCommentStyle::standard().collapsedLines;
}

void PostCommentDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const PostCommentStyle &s = PostCommentStyle::standard();
    const PostCommentRow &row = m_model->rowAt(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Painted first, because the parts of a row leave gaps, such as the strip beside a reply box,
    // that would otherwise show old content.
    painter->fillRect(option.rect, s.surface);
    switch (row.kind) {
    case PostCommentRow::Kind::loading:
    case PostCommentRow::Kind::failed:
    case PostCommentRow::Kind::empty:
        paintState(*painter, row, option.rect);
        break;
    case PostCommentRow::Kind::threadActions:
        paintThreadActions(*painter, row, option.rect);
        break;
    case PostCommentRow::Kind::root:
    case PostCommentRow::Kind::reply:
        paintComment(*painter, row, option.rect);
        break;
    }
    painter->restore();
}

void PostCommentDelegate::paintComment(QPainter &painter, const PostCommentRow &row, const QRect &rect) const
{
    const PostCommentStyle &s = PostCommentStyle::standard();
    const Geometry g = geometry(row, rect);
    // A highlighted reply colors only its box, a highlighted root comment its whole row.
    if (row.kind == PostCommentRow::Kind::reply)
        painter.fillRect(g.content, row.highlighted ? s.highlight : s.replyBox);
    else if (row.highlighted)
        painter.fillRect(rect, s.highlight);
    // The divider is drawn at the top of each root comment but the first, so it also closes the
    // thread above.
    if (row.kind == PostCommentRow::Kind::root && !row.firstRoot)
        painter.fillRect(QRect(rect.left() + s.paddingH, rect.top(), rect.width() - 2 * s.paddingH, 1), s.divider);
    paintAvatar(painter, row.comment.author.avatarUrl, g.avatar);

    painter.setFont(s.name.font);
    painter.setPen(s.name.color);
    painter.drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(authorName(row), Qt::ElideRight, g.name.width()));

    if (g.notice) {
        const QColor color = postNoticeColor(row.comment.presentationState);
        QColor tint = color;
        tint.setAlphaF(float(s.noticeTint));
        QPainterPath box;
        box.addRoundedRect(QRectF(g.body), s.noticeRadius, s.noticeRadius);
        painter.fillPath(box, tint);
        const QRectF icon(g.body.left() + s.noticePadding, g.body.top() + s.noticePadding + 1, s.noticeIcon, s.noticeIcon);
        const std::optional<QString> &state = row.comment.presentationState;
        if (state == QStringLiteral("temporarily_hidden"))
            NuvoIcons::paint(painter, NuvoIconShape::Hourglass, icon, color);
        else if (state == QStringLiteral("platform_removed"))
            NuvoIcons::paint(painter, NuvoIconShape::Info, icon, color);
        else
            NuvoIcons::paint(painter, NuvoIconShape::RemoveCircle, icon, color);
        painter.setFont(s.small.font);
        painter.setPen(color);
        const QRect textRect = g.body.adjusted(s.noticePadding + s.noticeIcon + 6, s.noticePadding, -s.noticePadding, 0);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
            QStringLiteral("系统提示：") + postNoticeReason(state));
    } else {
        const QString text = commentText(row);
        QTextLayout layout(text, s.body.font);
        layout.setTextOption(NuvoWrappedText::option());
        if (row.kind == PostCommentRow::Kind::reply && row.comment.replyToAuthor) {
            // The lead "回复 @" puts the @ at index 3, and the colon ends the name: in "回复 @Ana：hi"
            // the colon is at 7, so the 4 characters "@Ana" get the accent color.
            const QString name = text.mid(3, text.indexOf(QStringLiteral("："), 3) - 3);
            QTextLayout::FormatRange range;
            range.start = 3;
            range.length = int(name.size());
            range.format.setForeground(s.accent);
            layout.setFormats({range});
        }
        layout.beginLayout();
        // A QTextLine is only a handle into its layout, so the layout has to stay alive until the
        // lines are drawn below.
        QList<QTextLine> lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(g.body.width());
            lines.append(line);
        }
        layout.endLayout();
        const QFontMetrics metrics(s.body.font);
        const int lineSpacing = metrics.lineSpacing();
        painter.setPen(s.body.color);
        painter.setFont(s.body.font);
        for (int i = 0; i < g.text.shownLines && i < lines.size(); ++i) {
            const QPointF origin(g.body.left(), g.body.top() + i * lineSpacing);
            const bool lastFolded = !row.textExpanded && i == g.text.shownLines - 1 && g.text.totalLines > g.text.shownLines;
            if (lastFolded) {
                // Takes everything from the start of the last shown line, hidden lines included,
                // so that a rest too long for the width ends in an ellipsis.
                const QString rest = text.mid(lines.at(i).textStart());
                painter.drawText(QRectF(origin, QSizeF(g.body.width(), lineSpacing)), Qt::AlignLeft | Qt::AlignTop,
                    painter.fontMetrics().elidedText(rest, Qt::ElideRight, g.body.width()));
            } else {
                // Every line on the body font's baseline: a line holding Chinese from a fallback font has a higher
                // ascent, which would push its baseline down onto the next line.
                const QTextLine &line = lines.at(i);
                // draw() adds the line's own y and puts the baseline one ascent lower, so both are
                // taken out: a line with an ascent of 17 on a font with 14 is drawn 3 px higher
                // and lands on the common baseline.
                line.draw(&painter,
                    QPointF(g.body.left(), g.body.top() + i * lineSpacing - line.y() - (line.ascent() - metrics.ascent())));
            }
        }
        if (!g.toggle.isNull()) {
            QFont bold = s.small.font;
            bold.setBold(true);
            painter.setFont(bold);
            painter.setPen(s.muted);
            painter.drawText(g.toggle, Qt::AlignLeft | Qt::AlignVCenter,
                row.textExpanded ? QStringLiteral("收起") : QStringLiteral("展开"));
        }
    }

    painter.setFont(s.small.font);
    painter.setPen(s.muted);
    painter.drawText(g.meta, Qt::AlignLeft | Qt::AlignVCenter,
        PostDetailLabels::timeLabel(row.comment.createdAt, m_clock.now()));
    // A deleted comment ends with its time; geometry gave it no reply, like or menu area to draw
    // in.
    if (row.comment.isDeleted)
        return;
    painter.setPen(s.accent);
    painter.drawText(g.reply, Qt::AlignCenter, QStringLiteral("回复"));

    const QRectF heart(g.like.center().x() - s.iconSize / 2.0, g.like.top(), s.iconSize, s.iconSize);
    // The spinner takes the heart's place while a like is under way, and hitAt ignores the like
    // area for just as long.
    if (row.likePending)
        paintPostSpinner(painter, heart, s.muted);
    else
        NuvoIcons::paint(painter,
            row.comment.isLiked ? NuvoIconShape::HeartFilled : NuvoIconShape::Heart, heart,
            row.comment.isLiked ? s.liked : s.muted);
    painter.setPen(s.muted);
    // The count gets what remains of the like area below the heart, so a larger icon leaves less
    // room for it.
    painter.drawText(QRect(g.like.left(), int(heart.bottom()), g.like.width(), g.like.bottom() - int(heart.bottom())),
        Qt::AlignHCenter | Qt::AlignTop, PostDetailLabels::compactCount(row.comment.likeCount));
    NuvoIcons::paint(painter, NuvoIconShape::More,
        QRectF(g.menu.center().x() - s.iconSize / 2.0, g.menu.center().y() - s.iconSize / 2.0, s.iconSize, s.iconSize),
        s.muted);
}

void PostCommentDelegate::paintThreadActions(QPainter &painter, const PostCommentRow &row, const QRect &rect) const
{
    const PostCommentStyle &s = PostCommentStyle::standard();
    const QRect box(rect.left() + postThreadIndent(), rect.top(), rect.width() - postThreadIndent() - s.paddingH,
        s.threadActionHeight);
    painter.fillRect(box, s.replyBox);
    if (row.threadLoading)
        paintPostSpinner(painter,
            QRectF(box.left() + 8, box.center().y() - s.spinnerSize / 2.0, s.spinnerSize, s.spinnerSize), s.accent);
    // The rectangles come in the order of row.actions, so one index serves both. hitAt builds them
    // with the same call, which keeps the clickable areas on the labels.
    const QList<QRect> rects = postThreadActionRects(row, rect);
    painter.setFont(s.small.font);
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const QRect &area = rects.at(i);
        painter.fillRect(QRect(area.left(), area.center().y(), s.threadRule, 1), s.muted);
        painter.setPen(s.accent);
        painter.drawText(area.adjusted(s.threadRule + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
            postThreadActionLabel(row, row.actions.at(i)));
    }
}

void PostCommentDelegate::paintState(QPainter &painter, const PostCommentRow &row, const QRect &rect) const
{
    const PostCommentStyle &s = PostCommentStyle::standard();
    painter.setFont(s.state.font);
    painter.setPen(s.state.color);
    switch (row.kind) {
    case PostCommentRow::Kind::loading:
        paintPostSpinner(painter, QRectF(rect.center().x() - 12, rect.center().y() - 12, 24, 24), s.accent);
        break;
    case PostCommentRow::Kind::empty:
        painter.drawText(rect, Qt::AlignCenter, QStringLiteral("还没有评论，来坐第一个沙发"));
        break;
    // paint sends only loading, failed and empty rows here, so this case is the failed one, with a
    // message and a retry button.
    default: {
        painter.drawText(QRect(rect.left(), rect.top() + 16, rect.width(), 24), Qt::AlignCenter,
            QStringLiteral("评论暂时加载失败"));
        const QFontMetrics metrics(s.state.font);
        const int width = metrics.horizontalAdvance(QStringLiteral("重试")) + 32;
        // hitAt repeats the offset of 48 and the button height on its own, so moving the button
        // means changing both places.
        const QRect button(rect.center().x() - width / 2, rect.top() + 48, width, s.retryHeight);
        painter.setPen(QPen(s.accent, 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel inward puts the 1 px outline on pixel centers, where it stays sharp under
        // antialiasing.
        painter.drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), button.height() / 2.0,
            button.height() / 2.0);
        painter.setPen(s.accent);
        painter.drawText(button, Qt::AlignCenter, QStringLiteral("重试"));
        break;
    }
    }
}

void PostCommentDelegate::paintAvatar(QPainter &painter, const QString &url, const QRect &box) const
{
    const PostCommentStyle &s = PostCommentStyle::standard();
    // The loader of the window the list ended up in, unless one was given.
    if (!m_avatars.hasLoader() && m_view)
        m_avatars.bind(ImageLoaderScope::loaderFor(m_view), m_view);
    // Asks for twice the box size, 80 by 80 for a 40 px avatar, and drawImage scales the picture
    // into the box. While there is no image, the placeholder below is drawn instead.
    const QImage image = m_avatars.picture(url, box.size() * 2);
    QPainterPath clip;
    clip.addEllipse(QRectF(box));
    if (image.isNull()) {
        painter.fillPath(clip, s.avatarPlaceholder);
        NuvoIcons::paint(painter, NuvoIconShape::Person, QRectF(box).adjusted(6, 6, -6, -6), s.accent);
        return;
    }
    // The round clip has to end with the picture, or the name and text painted next would be cut
    // to the avatar's circle.
    painter.save();
    painter.setClipPath(clip);
    painter.drawImage(QRectF(box), image);
    painter.restore();
}

// Expects the same row rectangle that was painted and tests the parts in turn, the first match
// winning. A row out of range or a point outside the row gives none.
PostCommentDelegate::Hit PostCommentDelegate::hitAt(int row, const QRect &rowRect, const QPoint &point) const
{
    if (row < 0 || row >= m_model->rowCount() || !rowRect.contains(point))
        return Hit::none;
    const PostCommentRow &data = m_model->rowAt(row);
    switch (data.kind) {
    case PostCommentRow::Kind::failed: {
        const QRect button(rowRect.center().x() - 40, rowRect.top() + 48, 80, PostCommentStyle::standard().retryHeight);
        return button.contains(point) ? Hit::retryFirstPage : Hit::none;
    }
    case PostCommentRow::Kind::threadActions: {
        const QList<QRect> rects = postThreadActionRects(data, rowRect);
        for (qsizetype i = 0; i < rects.size(); ++i) {
            if (!rects.at(i).contains(point))
                continue;
            switch (data.actions.at(i)) {
            case PostCommentRow::ThreadAction::expand:
            case PostCommentRow::ThreadAction::collapse:
                return data.actions.at(i) == PostCommentRow::ThreadAction::expand ? Hit::expandThread
                                                                                  : Hit::collapseThread;
            case PostCommentRow::ThreadAction::loadMore:
            // Loading more and retrying after a failure ask for the same thing, so they share one
            // result.
            case PostCommentRow::ThreadAction::retry:
                return Hit::loadMoreReplies;
            }
        }
        return Hit::none;
    }
    case PostCommentRow::Kind::root:
    case PostCommentRow::Kind::reply: {
        const Geometry g = geometry(data, rowRect);
        // The avatar's tap target is 44 px wide around the picture.
        if (g.avatar.adjusted(-4, -4, 4, 4).contains(point))
            return Hit::avatar;
        if (!g.toggle.isNull() && g.toggle.contains(point))
            return Hit::textToggle;
        // From here on the areas exist only for a comment that isn't deleted; its avatar, tested
        // above, still reacts.
        if (data.comment.isDeleted)
            return Hit::none;
        if (g.reply.contains(point))
            return Hit::reply;
        if (g.like.contains(point))
            return data.likePending ? Hit::none : Hit::like;
        if (g.menu.contains(point))
            return Hit::menu;
        return Hit::none;
    }
    default:
        return Hit::none;
    }
}

QString PostCommentDelegate::toolTipAt(int row, const QRect &rowRect, const QPoint &point) const
{
    const Hit hit = hitAt(row, rowRect, point);
    const PostCommentRow &data = m_model->rowAt(row);
    // Goes by the hit result, so a like under way shows no tooltip, just as it takes no click. The
    // menu text names its action: deleting one's own comment, reporting another's.
    switch (hit) {
    case Hit::menu:
        return data.ownComment ? QStringLiteral("删除评论") : QStringLiteral("举报评论");
    case Hit::like:
        return data.comment.isLiked ? QStringLiteral("取消点赞评论") : QStringLiteral("点赞评论");
    case Hit::avatar:
        return QStringLiteral("查看") + authorName(data) + QStringLiteral("的个人主页");
    default:
        return {};
    }
}
