/*
 * Turns a card's content, its image grid and a row width into rectangles and cut texts, all in the
 * row's own coordinates with nothing kept between calls. The layout runs downwards with a running
 * y: author line, texts, image block, footer, action row, and an optional part adds its gap only
 * when it has something to show. The author line is filled from the right instead: follow button,
 * menu and tag each move the right limit inwards, and the name block gets what remains. The card's
 * own height is known only at the end, so it is set last.
 */
#include "components/post/post_feed_card_layout.h"

#include "components/common/nuvo_wrapped_text.h"
#include "components/post/post_author_style.h"
#include "components/post/post_feed_card_content.h"
#include "components/post/post_feed_card_style.h"
#include "components/post/post_media_style.h"
#include "components/post/post_text_excerpt.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/text.h"
#include "viewmodels/post/post_media_grid_view.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

int feedCardLineHeight(const NuvoTextStyle &style)
{
    // Rounded up so that a fractional spacing never makes a line's box too short: 18.2 gives 19.
    return int(std::ceil(style.lineSpacing()));
}

// A builder that did not cut its texts still costs only the excerpt here.
QString feedCardTrimmed(const QString &text)
{
    return Text::trim(PostFeedCardContent::excerpt(text));
}

} // namespace

// The card is centred once it reaches the content width. With a spacing of 12 and a content width
// of 600, a row of 1000 leaves room for 976, so the card is 600 wide and starts at 200. Only half
// of the list spacing lies above it; the other half is added below when the row's height is set.
QRect PostFeedCardLayout::cardRect(int rowWidth, int height)
{
    const PostFeedCardStyle &s = PostFeedCardStyle::standard();
    const int room = std::max(0, rowWidth - 2 * s.listSpacing);
    const int width = std::min(room, s.maxContentWidth);
    const int left = (rowWidth - width) / 2;
    return { left, s.listSpacing / 2, width, height };
}

QStringList PostFeedCardLayout::elidedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty() || width <= 0 || maxLines <= 0)
        return lines;
    const QFontMetrics metrics(font);
    // Only what can fill the lines is laid out: a glyph is at least a pixel wide, so maxLines lines of the width
    // hold fewer characters than this. What is cut off ends in an ellipsis, as if it had been elided.
    const qsizetype bound = qsizetype(maxLines) * (qsizetype(width) + 1);
    // One character over the bound is passed on, so a long text still counts as too long and gets
    // cut. Three lines of 300 pixels give a bound of 903, and a text of 5000 characters goes in as
    // 904.
    QString flat = text.size() > bound ? PostTextExcerpt::excerpt(text.left(bound + 1), bound) : text;
    // QTextLayout breaks at a line separator, not at a newline. The swap is one character for one,
    // so the positions of the lines stay valid indexes into flat.
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flat, font);
    layout.setTextOption(NuvoWrappedText::option());
    layout.beginLayout();
    // A text that runs out early ends the loop through an invalid line, so the result can hold
    // fewer than maxLines entries.
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set first: it decides how many characters the line takes, which
        // textLength reports below.
        line.setLineWidth(width);
        const int start = line.textStart();
        if (lines.size() == maxLines - 1) {
            // The last allowed line takes the rest, cut with an ellipsis.
            QString rest = flat.mid(start);
            // This entry is drawn as a single line, so the breaks left in the rest become spaces.
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            const bool more = start + line.textLength() < flat.size();
            const QString shown = metrics.elidedText(rest, Qt::ElideRight, width);
            lines.append(more || shown != rest ? shown : rest);
            break;
        }
        QString segment = flat.mid(start, line.textLength());
        // A blank line stays in the list as an empty string and keeps its height: "a", an empty
        // line and "b" give three entries.
        segment.remove(QChar::LineSeparator);
        lines.append(segment);
    }
    layout.endLayout();
    return lines;
}

PostFeedCardLayout PostFeedCardLayout::compute(
    const PostFeedCardContent &content, const PostMediaGridView &media, int rowWidth)
{
    const PostFeedCardStyle &s = PostFeedCardStyle::standard();
    const PostAuthorStyle &a = PostAuthorStyle::standard();
    const PostMediaStyle &m = PostMediaStyle::standard();
    PostFeedCardLayout l;
    const QRect outer = cardRect(rowWidth, 0);
    const int left = outer.left() + s.padding;
    // At least one pixel, so a very narrow row gives no negative sizes further down.
    const int width = std::max(1, outer.width() - 2 * s.padding);
    int y = outer.top() + s.padding;

    // The author line: avatar, name block, then the follow button limited to 40 % of the line.
    const int nameHeight = feedCardLineHeight(a.name);
    const int subtitleHeight = feedCardLineHeight(a.subtitle);
    const int blockHeight = nameHeight + a.subtitleGap + subtitleHeight;
    // The taller of the avatar's tap area and the two text lines sets the height; the other
    // elements of the line are centred in it.
    const int headerHeight = std::max(a.avatarTapSize, blockHeight);
    l.avatarTap = QRect(left, y + (headerHeight - a.avatarTapSize) / 2, a.avatarTapSize, a.avatarTapSize);
    l.avatar = QRect(0, 0, a.avatarSize, a.avatarSize);
    l.avatar.moveCenter(l.avatarTap.center());
    int nameRight = left + width;
    if (content.follow) {
        const QSize minimum = NuvoTheme::followButtonSizing(a.followMinWidth).minimumSize();
        const QString label = content.follow->isFollowing ? QStringLiteral("已关注") : QStringLiteral("关注");
        const int wanted = std::max(
            minimum.width(), QFontMetrics(a.followLabel.font).horizontalAdvance(label) + 2 * a.followHorizontalPadding);
        // The share limit wins over the minimum width: on a line of 200, 40 % leaves 80 even if
        // the button's minimum is 90.
        const int followWidth = std::min(wanted, int(width * a.trailingMaxShare));
        l.follow = QRect(left + width - followWidth, y + (headerHeight - minimum.height()) / 2, followWidth,
            minimum.height());
        nameRight = l.follow.left() - a.trailingGap;
    }
    if (content.menuToolTip) {
        l.menu = QRect(nameRight - s.menuSize, y + (headerHeight - s.menuSize) / 2, s.menuSize, s.menuSize);
        nameRight = l.menu.left() - s.tagGap;
    }
    if (content.tag && !content.tag->isEmpty()) {
        const QFontMetrics tagMetrics(s.tag.font);
        // The padding comes off the tag's share before the text is cut, so text and padding
        // together keep to the share. The box is then measured from the cut text, which keeps a
        // short tag narrow.
        const int room = std::max(0, int(width * s.tagMaxShare) - 2 * s.tagPadding);
        l.shownTag = tagMetrics.elidedText(*content.tag, Qt::ElideRight, room);
        const int tagWidth = tagMetrics.horizontalAdvance(l.shownTag) + 2 * s.tagPadding;
        l.tag = QRect(nameRight - tagWidth, y + (headerHeight - s.tagHeight) / 2, tagWidth, s.tagHeight);
        nameRight = l.tag.left() - a.trailingGap;
    }
    // The gap counts from the visible avatar, not from its larger tap area. With a tap area of 44,
    // an avatar of 36 and a gap of 10, the block starts 44 + 10 - 4 = 50 from the left, 10 past
    // the picture's edge at 40. The + 1 is there because QRect::right() is the last pixel inside.
    const int blockLeft = l.avatarTap.right() + 1 + a.avatarNameGap - (a.avatarTapSize - a.avatarSize) / 2;
    const int blockWidth = std::max(0, nameRight - blockLeft);
    l.nameBlock = QRect(blockLeft, y + (headerHeight - blockHeight) / 2, blockWidth, blockHeight);
    const QFontMetrics nameMetrics(a.name.font);
    // Room for the mark is set aside before the name is cut, so a long name cannot push it out.
    // The name's box is only as wide as the shown text, which puts the mark right behind it.
    const int nameRoom = std::max(0, blockWidth - (content.verified ? a.verifiedGap + a.verifiedSize : 0));
    l.shownName = nameMetrics.elidedText(content.authorName, Qt::ElideRight, nameRoom);
    const int nameWidth = std::min(nameRoom, nameMetrics.horizontalAdvance(l.shownName));
    l.name = QRect(blockLeft, l.nameBlock.top(), nameWidth, nameHeight);
    if (content.verified) {
        l.verified = QRect(l.name.right() + 1 + a.verifiedGap, l.name.top() + (nameHeight - a.verifiedSize) / 2,
            a.verifiedSize, a.verifiedSize);
    }
    l.subtitle = QRect(blockLeft, l.name.bottom() + 1 + a.subtitleGap, blockWidth, subtitleHeight);
    l.shownSubtitle = QFontMetrics(a.subtitle.font).elidedText(content.subtitle, Qt::ElideRight, blockWidth);
    y += headerHeight;

    // The texts.
    const QString title = feedCardTrimmed(content.title);
    const QString body = feedCardTrimmed(content.body);
    if (!title.isEmpty() || !body.isEmpty())
        y += s.headerTextGap;
    if (!title.isEmpty()) {
        l.titleLines = elidedLines(title, s.title.font, width, s.titleMaxLines);
        l.title = QRect(left, y, width, int(l.titleLines.size()) * feedCardLineHeight(s.title));
        y += l.title.height();
    }
    if (!title.isEmpty() && !body.isEmpty())
        y += s.titleBodyGap;
    if (!body.isEmpty()) {
        l.bodyLines = elidedLines(body, s.body.font, width, s.bodyMaxLines);
        l.body = QRect(left, y, width, int(l.bodyLines.size()) * feedCardLineHeight(s.body));
        y += l.body.height();
    }

    // The image block, laid out by the grid's own rules.
    const int statusHeight = feedCardLineHeight(m.statusText);
    // Stays 0 for a grid that is neither tiles nor unavailable, and the block then takes no gap
    // either.
    int mediaHeight = 0;
    if (media.kind == PostMediaGridView::Kind::Unavailable) {
        mediaHeight = statusHeight;
    } else if (media.kind == PostMediaGridView::Kind::Tiles) {
        mediaHeight = int(std::ceil(media.tileAreaHeight(width)));
        if (media.statusText)
            mediaHeight += (media.tileCount() > 0 ? m.statusGap : 0) + statusHeight;
    }
    if (mediaHeight > 0) {
        y += s.mediaGap;
        l.media = QRect(left, y, width, mediaHeight);
        if (media.kind == PostMediaGridView::Kind::Unavailable) {
            l.mediaText = QRect(left, y, width, statusHeight);
        } else {
            // The grid gives fractional rectangles relative to the block. They are moved into the
            // row and rounded outwards, so a tile from 10.3 to 20.6 covers 10 to 21.
            for (const QRectF &tile : media.tileRects(width))
                l.tiles.append(tile.translated(left, y).toAlignedRect());
            if (media.statusText) {
                const int top = y + (media.tileCount() > 0 ? int(std::ceil(media.tileAreaHeight(width))) + m.statusGap : 0);
                l.mediaText = QRect(left, top, width, statusHeight);
            }
        }
        y += mediaHeight;
    }

    // The footer.
    if (content.footer) {
        const QString footer = feedCardTrimmed(*content.footer);
        if (!footer.isEmpty()) {
            y += s.footerGap;
            l.shownFooter = QFontMetrics(s.footer.font).elidedText(footer, Qt::ElideRight, width);
            l.footer = QRect(left, y, width, feedCardLineHeight(s.footer));
            y += l.footer.height();
        }
    }

    // The action row: equally wide actions.
    y += s.actionsGap;
    l.actions = QRect(left, y, width, s.actionHeight);
    const int count = content.showShare ? 3 : 2;
    // The last action takes what the division leaves over, so the cells fill the line up to its
    // right edge: a width of 320 gives 106, 106 and 108 for three actions.
    const int cell = width / count;
    l.like = QRect(left, y, cell, s.actionHeight);
    l.comment = QRect(left + cell, y, content.showShare ? cell : width - cell, s.actionHeight);
    if (content.showShare)
        l.share = QRect(left + 2 * cell, y, width - 2 * cell, s.actionHeight);
    y += s.actionHeight + s.padding;

    l.card = QRect(outer.left(), outer.top(), outer.width(), y - outer.top());
    // The remaining part of the list spacing goes below the card. Subtracting the half keeps odd
    // values whole: 13 gives 6 above and 7 below, so two cards stay 13 apart.
    l.height = y + s.listSpacing - s.listSpacing / 2;
    return l;
}
