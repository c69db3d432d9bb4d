/*
 * Measures and paints the rows of a creator's detail list: pinned works, posts, community posts,
 * the community guide, the empty note, the load-more button and the end line. Both sizeHint() and
 * paint() first hand a row with feed card content to m_cards, when that is set, and otherwise rely
 * on layout(), so the measured height and the painted boxes come from one calculation. Pictures
 * arrive later: paintPicture() draws a placeholder, starts a load and asks the view to repaint,
 * and that next paint finds the image in the loader's cache.
 */
#include "components/creator/creator_detail_delegate.h"

#include "async/fire_and_forget.h"
#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_wrapped_text.h"
#include "components/creator/creator_detail_labels.h"
#include "components/creator/creator_detail_list_model.h"
#include "components/creator/creator_detail_style.h"
#include "components/post/post_feed_card_delegate.h"
#include "platform/images/image_loader.h"
#include "utils/clock.h"
#include "viewmodels/creator/creator_detail_rows.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

using CreatorRowKind = CreatorDetailRow::Kind;

// The height of text wrapped at the width, at most maxLines lines.
int creatorTextHeight(const QFont &font, const QString &text, int width, int maxLines)
{
    // A width of zero or less is measured as 1, so a very narrow row still gets a height.
    const int wrapped = NuvoWrappedText::measure(font, text, std::max(width, 1)).height();
    // Text longer than maxLines is measured as exactly maxLines lines; the clip in paint() then
    // hides the rest.
    return std::min(wrapped, QFontMetrics(font).lineSpacing() * maxLines);
}

QString creatorRowCover(const CreatorDetailRow &row)
{
    // Trimming makes an address of blanks count as no cover, so no room is kept for it.
    return (row.kind == CreatorRowKind::pinnedWork ? row.pinnedWork.coverUrl : row.post.coverUrl).trimmed();
}

} // namespace

// Boxes of one row, relative to the row's top left corner. A box its kind does not use stays null,
// and paint() relies on that: a null card draws no frame and a null picture is skipped.
struct CreatorDetailDelegate::Layout {
    QRect card;
    QRect avatar;
    QRect header; // "置顶", or the author's name and time
    QRect title;
    QRect text;
    QRect picture;
    QRect meta; // counts, time or the card's footer
    int height = 0;
};

// The model is used without a null check, so it must be set and outlive the painting. The view may
// be null: then no loader is looked up through it and pictures stay placeholders.
CreatorDetailDelegate::CreatorDetailDelegate(
    CreatorDetailListModel *model, QWidget *view, const Clock &clock, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_view(view)
    , m_clock(clock)
{
}

QString CreatorDetailDelegate::loadMoreText(const CreatorDetailRow &row)
{
    switch (row.loadMore) {
    case CreatorDetailRow::LoadMore::loading:
        return QStringLiteral("加载中…");
    case CreatorDetailRow::LoadMore::failed:
        return QStringLiteral("加载失败，点击重试");
    // Idle shares the text after the switch, which also serves as the fallback.
    case CreatorDetailRow::LoadMore::idle:
        break;
    }
    return QStringLiteral("加载更多");
}

QString CreatorDetailDelegate::guideFooter(const CreatorDetailRow &row)
{
    // Tests that both counts are known, not that they are above zero: a known 0 is shown as "0
    // 位成员". If either is missing, neither is shown.
    if (row.memberCount && row.communityPostCount)
        return QStringLiteral("%1 位成员 · %2 篇动态").arg(*row.memberCount).arg(*row.communityPostCount);
    return QStringLiteral("社区数据以详情页为准");
}

// Walks down the row with y as the next free pixel, placing each box under the one before. Kinds
// with a card break out of the switch with y just below their content, and the card is closed
// around it at the end; the load-more and end rows return early, without a card.
CreatorDetailDelegate::Layout CreatorDetailDelegate::layout(const CreatorDetailRow &row, int width) const
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    Layout l;
    const int gap = row.kind == CreatorRowKind::communityPost ? s.communityRowGap : s.rowGap;
    // As wide as the feed cards between them, centred the same way.
    const int cardWidth = std::clamp(width - 2 * s.listPadding, 80, s.maxCardWidth);
    // The card never gets narrower than 80: at width 60, left is (60 - 80) / 2 = -10 and it
    // overhangs 10 on each side.
    const int left = (width - cardWidth) / 2;
    const int inner = cardWidth - 2 * s.cardPadding;
    const int x = left + s.cardPadding;
    // Half the gap goes above the card and half below, so two neighbours stand a whole gap apart.
    // The halves are rounded down: a gap of 7 gives 3 and 3.
    int y = gap / 2 + s.cardPadding;
    const int line = QFontMetrics(s.small.font).lineSpacing();
    const bool hasPicture = !creatorRowCover(row).isEmpty()
        && (row.kind == CreatorRowKind::pinnedWork || row.kind == CreatorRowKind::post || row.kind == CreatorRowKind::communityPost);
    // Text beside a picture gives up the thumbnail's width and one padding. The heights below must
    // be measured at this width, or the wrapping in paint() would differ.
    const int textWidth = hasPicture ? inner - s.thumbnail - s.cardPadding : inner;
    switch (row.kind) {
    case CreatorRowKind::pinnedWork: {
        l.header = QRect(x, y, inner, line);
        y += line + s.rowGap;
        const int titleHeight = creatorTextHeight(s.cardTitle.font, row.pinnedWork.title, textWidth, 2);
        l.title = QRect(x, y, textWidth, titleHeight);
        l.meta = QRect(x, y + titleHeight + s.rowGap, textWidth, line);
        // QRect::bottom() is the last pixel inside the box: top 20 and height 10 give 29. That is
        // why y continues at bottom + 1.
        int bottom = l.meta.bottom();
        if (hasPicture) {
            l.picture = QRect(x + inner - s.thumbnail, l.header.bottom() + s.rowGap, s.thumbnail, s.thumbnail);
            // Text and picture stand side by side, so the lower of the two ends the content.
            bottom = std::max(bottom, l.picture.bottom());
        }
        y = bottom + 1;
        break;
    }
    case CreatorRowKind::post:
    case CreatorRowKind::communityPost: {
        const bool community = row.kind == CreatorRowKind::communityPost;
        if (community) {
            l.avatar = QRect(x, y, s.authorAvatar, s.authorAvatar);
            l.header = QRect(x + s.authorAvatar + s.rowGap, y, inner - s.authorAvatar - s.rowGap, s.authorAvatar);
            y += s.authorAvatar + s.rowGap;
        }
        // A community post shows up to 8 lines, or 6 beside a picture; any other post stops at 4.
        const int maxLines = community ? (hasPicture ? 6 : 8) : 4;
        const int textHeight = creatorTextHeight(s.body.font, CreatorDetailLabels::postText(row.post), textWidth, maxLines);
        l.text = QRect(x, y, textWidth, textHeight);
        int bottom = l.text.bottom();
        if (hasPicture) {
            l.picture = QRect(x + inner - s.thumbnail, y, s.thumbnail, s.thumbnail);
            bottom = std::max(bottom, l.picture.bottom());
        }
        // Starts below both the text and the picture and takes the full inner width, unlike a
        // pinned work's counts, which stay beside the picture.
        l.meta = QRect(x, bottom + s.rowGap, inner, line + 4);
        y = l.meta.bottom() + 1;
        break;
    }
    case CreatorRowKind::communityGuide: {
        l.header = QRect(x, y, inner, line + 4);
        y += line + 4 + s.rowGap;
        // paint() builds this title again; change both together, or the measured height no longer
        // fits the drawn text.
        const QString title = QStringLiteral("「%1」社区规范及发帖指南").arg(row.communityName);
        const int titleHeight = creatorTextHeight(s.cardTitle.font, title, inner, 2);
        l.title = QRect(x, y, inner, titleHeight);
        y += titleHeight + s.rowGap;
        const QString body = QStringLiteral("进入「%1」查看社区介绍、规范和最新动态。").arg(row.communityName);
        const int bodyHeight = creatorTextHeight(s.body.font, body, inner, 3);
        l.text = QRect(x, y, inner, bodyHeight);
        y += bodyHeight + s.rowGap;
        l.meta = QRect(x, y, inner, line);
        y = l.meta.bottom() + 1;
        break;
    }
    case CreatorRowKind::empty:
        // The height is fixed, whatever the length of the message, which is centred in it.
        l.text = QRect(x, y, inner, s.thumbnail);
        y = l.text.bottom() + 1;
        break;
    case CreatorRowKind::loadMore:
        // A button 160 wide, centred by stepping back half of that from the card's middle.
        l.text = QRect(left + cardWidth / 2 - 80, gap / 2, 160, s.pillHeight);
        l.height = s.pillHeight + gap;
        return l;
    case CreatorRowKind::end:
        l.text = QRect(left, gap / 2, cardWidth, line + s.rowGap);
        // The space under the last row is the list's footer.
        l.height = line + s.rowGap + gap;
        return l;
    }
    // With a gap of 12, a padding of 10 and y at 100, the card starts at 6 and is 100 + 10 - 6 =
    // 104 high, so its last pixel is 109. The row's height is then 109 + 1 + 6 = 116.
    l.card = QRect(left, gap / 2, cardWidth, y + s.cardPadding - gap / 2);
    l.height = l.card.bottom() + 1 + gap / 2;
    return l;
}

// Heights depend on the width in option.rect, because text wraps; they fit only while the row is
// painted at the width it was measured at.
QSize CreatorDetailDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_model->rowCount())
        return {};
    if (m_cards && PostFeedCardDelegate::contentOf(index))
        return m_cards->sizeHint(option, index);
    return QSize(option.rect.width(), layout(m_model->rowAt(index.row()), option.rect.width()).height);
}

void CreatorDetailDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_model->rowCount())
        return;
    // Must be the same test as in sizeHint(), or a row would be measured by one delegate and
    // painted by the other.
    if (m_cards && PostFeedCardDelegate::contentOf(index)) {
        m_cards->paint(painter, option, index);
        return;
    }
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    const CreatorDetailRow &row = m_model->rowAt(index.row());
    const Layout l = layout(row, option.rect.width());
    QPainter &p = *painter;
    p.save();
    // From here on the boxes of layout() can be used as they are.
    p.translate(option.rect.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    if (!l.card.isNull()) {
        QPainterPath card;
        // Half a pixel inwards, the 1 wide border covers whole pixels inside the card: an edge at
        // 10 is stroked around 10.5, from 10 to 11.
        card.addRoundedRect(QRectF(l.card).adjusted(0.5, 0.5, -0.5, -0.5), s.cardRadius, s.cardRadius);
        // The empty note blends into the page and does not react to hovering.
        p.fillPath(card, row.kind == CreatorRowKind::empty ? s.background : s.card);
        p.setPen(QPen(hovered && row.kind != CreatorRowKind::empty ? s.accent : s.cardBorder, 1));
        p.drawPath(card);
    }
    // Font and pen are set before the inner save, so they stay in force afterwards and only the
    // clip is undone. Wrapped text goes through NuvoWrappedText, which also measured it; the clip
    // keeps lines beyond the measured limit off the boxes below.
    const auto drawText = [&p](const QRect &rect, const NuvoTextStyle &style, const QString &text, int flags) {
        p.setFont(style.font);
        p.setPen(style.color);
        p.save();
        p.setClipRect(rect);
        if (flags & Qt::TextWordWrap)
            NuvoWrappedText::paint(&p, rect, text, Qt::Alignment(flags & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)));
        else
            p.drawText(rect, flags, text);
        p.restore();
    };
    const int wrap = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    const QString metaSeparator = QStringLiteral("   ");
    switch (row.kind) {
    case CreatorRowKind::pinnedWork: {
        const int icon = s.actionIcon;
        NuvoIcons::paint(p, NuvoIconShape::PushPin, QRectF(l.header.left(), l.header.top(), icon, icon), s.accent);
        drawText(l.header.adjusted(icon + 4, 0, 0, 0), s.small, QStringLiteral("置顶"), Qt::AlignLeft | Qt::AlignVCenter);
        drawText(l.title, s.cardTitle, row.pinnedWork.title, wrap);
        drawText(l.meta, s.small,
            QStringLiteral("浏览 ") + CreatorDetailLabels::compactCount(row.pinnedWork.viewCount) + QStringLiteral(" · 点赞 ")
                + CreatorDetailLabels::compactCount(row.pinnedWork.likeCount),
            Qt::AlignLeft | Qt::AlignVCenter);
        break;
    }
    case CreatorRowKind::post:
    case CreatorRowKind::communityPost: {
        // The clock is read at each paint, so the label's age moves on only when the row is
        // repainted.
        const QString published = CreatorDetailLabels::timeLabel(row.post.publishedAt, m_clock.now()) + QStringLiteral(" 发布");
        if (row.kind == CreatorRowKind::communityPost) {
            paintPicture(p, row.post.author.avatarUrl, l.avatar, true);
            const QFontMetrics names(s.stat.font);
            const QRect nameRect(l.header.left(), l.header.top() + 2, l.header.width(), names.lineSpacing());
            // The name is cut with an ellipsis to one line, since the time stands right under it.
            drawText(nameRect, s.stat, names.elidedText(row.text, Qt::ElideRight, nameRect.width()), Qt::AlignLeft | Qt::AlignVCenter);
            drawText(QRect(l.header.left(), nameRect.bottom() + 2, l.header.width(), l.header.height() / 2), s.small, published,
                Qt::AlignLeft | Qt::AlignTop);
        }
        drawText(l.text, s.body, CreatorDetailLabels::postText(row.post), wrap);
        // The like, comment and share marks with their counts; a press opens the post.
        const int icon = s.actionIcon;
        // Left edge of the next mark, moved on by each call. With an icon of 16, a label 20 wide
        // and a row gap of 8, a mark at 0 puts its label at 20 and the next mark at 20 + 20 + 16 =
        // 56.
        int at = l.meta.left();
        const int mid = l.meta.top() + (l.meta.height() - icon) / 2;
        const auto mark = [&](auto paintIcon, const QString &label) {
            paintIcon(QRectF(at, mid, icon, icon));
            at += icon + 4;
            const int textWidth = QFontMetrics(s.small.font).horizontalAdvance(label);
            drawText(QRect(at, l.meta.top(), textWidth + 2, l.meta.height()), s.small, label, Qt::AlignLeft | Qt::AlignVCenter);
            at += textWidth + 2 * s.rowGap;
        };
        // A community post already has its time under the author's name.
        if (row.kind == CreatorRowKind::post)
            drawText(QRect(l.meta.right() - 160, l.meta.top(), 160, l.meta.height()), s.small, published,
                Qt::AlignRight | Qt::AlignVCenter);
        mark([&](const QRectF &r) {
            // A liked post differs by the filled shape alone; the colour stays muted.
            NuvoIcons::paint(p, row.post.isLiked ? NuvoIconShape::HeartFilled : NuvoIconShape::Heart, r, s.muted);
        }, CreatorDetailLabels::compactCount(row.post.likeCount));
        mark([&](const QRectF &r) { NuvoIcons::paint(p, NuvoIconShape::ChatBubble, r, s.muted); },
            CreatorDetailLabels::compactCount(row.post.commentCount));
        mark([&](const QRectF &r) { NuvoIcons::paint(p, NuvoIconShape::Share, r, s.muted); }, QString());
        Q_UNUSED(metaSeparator)
        break;
    }
    case CreatorRowKind::communityGuide: {
        const QString badge = QStringLiteral("置顶");
        const int badgeWidth = QFontMetrics(s.small.font).horizontalAdvance(badge) + 2 * s.tagPadding;
        const QRect badgeRect(l.header.left(), l.header.top(), badgeWidth, l.header.height());
        QPainterPath pill;
        pill.addRoundedRect(QRectF(badgeRect), s.tagRadius, s.tagRadius);
        p.fillPath(pill, s.accentPale);
        // A copy, so that the recolouring does not touch the shared style.
        NuvoTextStyle badgeText = s.small;
        badgeText.color = s.accent;
        drawText(badgeRect, badgeText, badge, Qt::AlignCenter);
        drawText(l.title, s.cardTitle, QStringLiteral("「%1」社区规范及发帖指南").arg(row.communityName), wrap);
        drawText(l.text, s.small, QStringLiteral("进入「%1」查看社区介绍、规范和最新动态。").arg(row.communityName), wrap);
        drawText(l.meta, s.small, guideFooter(row), Qt::AlignLeft | Qt::AlignVCenter);
        NuvoTextStyle action = s.small;
        action.color = s.accent;
        const int icon = s.actionIcon;
        // The right edge is pulled in to leave room for the chevron.
        drawText(l.meta.adjusted(0, 0, -icon - 2, 0), action, QStringLiteral("去发帖"), Qt::AlignRight | Qt::AlignVCenter);
        NuvoIcons::paint(p, NuvoIconShape::ChevronRight,
            QRectF(l.meta.right() - icon, l.meta.top() + (l.meta.height() - icon) / 2.0, icon, icon), s.accent);
        break;
    }
    case CreatorRowKind::empty:
        drawText(l.text, s.empty, row.text, Qt::AlignCenter | Qt::TextWordWrap);
        break;
    case CreatorRowKind::loadMore: {
        QPainterPath button;
        button.addRoundedRect(QRectF(l.text).adjusted(0.5, 0.5, -0.5, -0.5), l.text.height() / 2.0, l.text.height() / 2.0);
        p.fillPath(button, s.card);
        // Only a running load greys the button; after a failure it keeps the accent, as its text
        // asks for another press.
        const bool busy = row.loadMore == CreatorDetailRow::LoadMore::loading;
        p.setPen(QPen(busy ? s.cardBorder : s.accent, 1));
        p.drawPath(button);
        NuvoTextStyle label = s.small;
        label.color = busy ? s.muted : s.accent;
        drawText(l.text, label, loadMoreText(row), Qt::AlignCenter);
        break;
    }
    case CreatorRowKind::end:
        drawText(l.text, s.small, QStringLiteral("没有更多了"), Qt::AlignCenter);
        break;
    }
    // Shared by the three kinds that can have a cover; the others leave this box null.
    if (!l.picture.isNull())
        paintPicture(p, creatorRowCover(row), l.picture, false);
    p.restore();
}

// Draws the image if it is cached, else a placeholder with an icon. The placeholder covers a blank
// address, a missing loader, a running load and a failed one alike.
void CreatorDetailDelegate::paintPicture(QPainter &painter, const QString &url, const QRect &box, bool round) const
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    const QString address = url.trimmed();
    // Looked up on first use and, while none is found, again at the next picture painted.
    if (!m_loader && m_view)
        m_loader = ImageLoaderScope::loaderFor(m_view);
    QImage image;
    // Twice the box in each direction, so a box of 40 asks for 80 and stays sharp at a display
    // scale of 2.
    const QSize decode = box.size() * 2;
    if (!address.isEmpty() && m_loader) {
        image = m_loader->cached(address, decode);
        if (image.isNull() && !m_requested.contains(address)) {
            // Noted before the load starts, so repaints during the load do not start it again.
            m_requested.insert(address);
            // Everything is passed as a parameter and nothing captured: the coroutine keeps its
            // own copies of parameters, while captures would die with the lambda object when this
            // block ends.
            auto load = [](QPointer<ImageLoader> loader, QString wanted, QSize size, QPointer<QWidget> view) -> QCoro::Task<void> {
                try {
                    auto loading = loader->load(wanted, size);
                    // The result is not kept here; the next paint takes it from the loader's
                    // cache.
                    co_await std::move(loading);
                } catch (...) {
                    // The placeholder stays; the next paint does not ask again.
                    co_return;
                }
                // The view may have been destroyed while the load was waiting; the QPointer is
                // null then.
                if (view)
                    view->update();
            };
            fireAndForget(load(m_loader, address, decode, m_view));
        }
    }
    QPainterPath clip;
    if (round)
        clip.addEllipse(QRectF(box));
    else
        clip.addRoundedRect(QRectF(box), s.tagRadius * 2, s.tagRadius * 2);
    if (image.isNull()) {
        painter.fillPath(clip, s.placeholder);
        // A quarter on each side leaves the icon the middle half: in a box of 40 it is 20 wide.
        const qreal inset = box.width() / 4.0;
        NuvoIcons::paint(painter, round ? NuvoIconShape::Person : NuvoIconShape::Landscape,
            QRectF(box).adjusted(inset, inset, -inset, -inset), s.accent);
        return;
    }
    painter.save();
    painter.setClipPath(clip);
    // Scaled to fill the box without distortion, the surplus cut off by the clip: 200 by 100 in a
    // box of 40 becomes 80 by 40, losing about 20 at the left and right.
    const QSize scaled = image.size().scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRect(QPoint(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2), scaled), image);
    painter.restore();
}
