/*
 * Paints and hit-tests the rows for posts, creators and communities, and holds the flat list model
 * behind the community rows. A post card is measured by one layout function that the size hint,
 * the painting and the hit test all call with the same inputs, so what is drawn and what can be
 * clicked agree. The delegates read their item from the model on each call and turn a left-button
 * release into a signal or an action. The post delegate takes the state to display from its
 * actions object and its images from its media object; it works without either, in a reduced form.
 */
#include "components/mine/mine_collection_cards.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/mine/mine_card_media.h"
#include "components/mine/mine_collection_style.h"
#include "components/mine/mine_collection_text.h"
#include "components/mine/paged_collection_model.h"
#include "components/post/post_feed_card_layout.h"
#include "components/post/post_feed_card_style.h"
#include "constants/theme/nuvo_color_tokens.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/text.h"
#include "viewmodels/post/post_list_actions.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Sizes of the cards drawn here.
struct MineCardMetrics final {
    int margin = 16; // inside a card
    int radius = 12;
    int postAvatar = 36;
    int lineGap = 6;
    int mediaGap = 10; // above a post's image block
    int postSingleImage = 240; // widest lone image of a post card
    int actionRowHeight = 32;
    int actionGap = 4; // between the like and comment cells
    int creatorRowHeight = 84;
    int creatorAvatar = 56;
    int buttonHeight = 30;
    int buttonMinWidth = 70;
    int labelRowHeight = 40;
    int communityRowHeight = 96;
    int communityImage = 64;
    int chevron = 14;
    NuvoTextStyle name;
    NuvoTextStyle title;
    NuvoTextStyle body;
    NuvoTextStyle meta;
    NuvoTextStyle button;
    NuvoTextStyle letter;

    // The metrics are built on the first call and then shared, so sizes and fonts stay the same
    // for the life of the process. The text styles share the light theme's medium body font as
    // their base and differ in size, weight and colour.
    static const MineCardMetrics &standard()
    {
        static const MineCardMetrics metrics = [] {
            const MineCollectionStyle &s = MineCollectionStyle::standard();
            const NuvoTheme theme = NuvoTheme::light();
            const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
            const QColor text = QColor::fromRgba(NuvoPrimitiveColors::kNearBlack);
            MineCardMetrics m;
            m.name = NuvoTextStyle::make(base, 14, 600, text);
            m.title = NuvoTextStyle::make(base, 16, 700, text);
            m.body = NuvoTextStyle::make(base, 14, 400, text);
            m.meta = NuvoTextStyle::make(base, 12, 400, s.secondaryText);
            m.button = NuvoTextStyle::make(base, 13, 600, s.accent);
            m.letter = NuvoTextStyle::make(base, 18, 700, s.accent);
            return m;
        }();
        return metrics;
    }
};

int mineCardTextWidth(const QFont &font, const QString &text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

int mineCardLineHeight(const NuvoTextStyle &style)
{
    return QFontMetrics(style.font).height();
}

// The card of a row: the row less the list's own margin is the card.
QRectF mineCardFrame(const QRect &row)
{
    // Half a pixel off each side puts the 1 px border on whole pixels and inside the row. For a
    // row from x = 0 that is 100 wide, the path runs from 0.5 to 99.5 and the stroke covers 0 to
    // 100.
    return QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5);
}

void mineCardPaintFrame(QPainter &painter, const QRect &row)
{
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    const MineCardMetrics &m = MineCardMetrics::standard();
    painter.setPen(QPen(s.divider, 1));
    painter.setBrush(s.rowBackground);
    painter.drawRoundedRect(mineCardFrame(row), m.radius, m.radius);
}

// A circle or rounded square of light green with the first letter of the name.
void mineCardPaintLetter(QPainter &painter, const QRectF &rect, const QString &name, bool circle)
{
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    const MineCardMetrics &m = MineCardMetrics::standard();
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.lightGreen);
    if (circle)
        painter.drawEllipse(rect);
    else
        painter.drawRoundedRect(rect, 10, 10);
    const QString initial = Text::avatarInitial(name);
    // A name that yields no initial still gets its green shape, just without a letter.
    if (initial.isEmpty())
        return;
    painter.setFont(m.letter.font);
    painter.setPen(m.letter.color);
    painter.drawText(rect, Qt::AlignCenter, initial);
}

// The light-green chip of a short text, at most 88 px wide; returns its width (0 for a blank text).
int mineCardPaintPill(QPainter &painter, const QPoint &leftCentre, const QString &text)
{
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    const QString trimmed = Text::trim(text);
    if (trimmed.isEmpty())
        return 0;
    // The width is the text plus padding on both sides, up to the limit. With a limit of 88 and a
    // padding of 8, a 40 px text gives a chip of 56, while a 100 px text gives 88 and is elided to
    // the 72 px between the paddings.
    const int width = std::min(s.pillMaxWidth, mineCardTextWidth(s.pillText.font, trimmed) + 2 * s.pillPadding);
    const QRectF pill(leftCentre.x(), leftCentre.y() - s.pillHeight / 2.0, width, s.pillHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.lightGreen);
    painter.drawRoundedRect(pill, s.pillHeight / 2.0, s.pillHeight / 2.0);
    painter.setFont(s.pillText.font);
    painter.setPen(s.pillText.color);
    painter.drawText(pill, Qt::AlignCenter,
        QFontMetrics(s.pillText.font).elidedText(trimmed, Qt::ElideRight, width - 2 * s.pillPadding));
    return width;
}

// Measures the chip without painting it, so callers can reserve its room before they place the
// text beside it. The formula must stay the same as in mineCardPaintPill, or the chip would
// overlap the text or leave a hole.
int mineCardPillWidth(const QString &text)
{
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    const QString trimmed = Text::trim(text);
    return trimmed.isEmpty() ? 0 : std::min(s.pillMaxWidth, mineCardTextWidth(s.pillText.font, trimmed) + 2 * s.pillPadding);
}

bool mineCardIsRelease(QEvent *event)
{
    // The type is tested first; only then is the cast to a mouse event valid.
    return event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
}

// Where everything on a post card sits in a row of one width (row coordinates from the row's top-left corner).
struct MinePostCardLayout final {
    QRect avatar;
    QRect name;
    QRect time;
    QRect pill;
    QString pillText;
    QStringList title;
    // The top values mean something only while the list of lines beside them has entries; an empty
    // list paints nothing.
    int titleTop = 0;
    QStringList summary;
    int summaryTop = 0;
    // Stays a null rectangle when the post has no image block. Such a rectangle contains no point,
    // so hitAt() needs no extra check.
    QRect media;
    QRect like;
    QRect comment;
    QRect community;
    // Empty when the post names no community; paint() decides by this text, not by the rectangle.
    QString communityText;
    int height = 0;
};

// The width of a like or comment cell: icon, gap, count and the padding at both sides.
int minePostCardActionWidth(const QString &count)
{
    // With an icon of 20, a gap of 4, a count 16 px wide and a padding of 8, the cell is 20 + 4 +
    // 16 + 16 = 56 px wide.
    const PostFeedCardStyle &a = PostFeedCardStyle::standard();
    return a.actionIconSize + a.actionIconGap + QFontMetrics(a.actionCount.font).horizontalAdvance(count)
        + 2 * a.actionPadding;
}

// Works down the card with y as the running top edge, and each block that is present moves y on by
// its own height. Texts, images and community come from post, while the like and comment counts
// come from shown, so callers must pass the same shown state for painting and for hit tests. A
// null media leaves the image block out.
MinePostCardLayout minePostCardLayout(
    const FeedPost &post, const FeedPost &shown, const MineCardMedia *media, int rowWidth)
{
    const MineCardMetrics &m = MineCardMetrics::standard();
    const PostFeedCardStyle &a = PostFeedCardStyle::standard();
    const int left = m.margin;
    // A row narrower than its two margins gets a width of 0 instead of a negative one.
    const int width = std::max(0, rowWidth - 2 * m.margin);
    const int right = left + width;
    MinePostCardLayout l;
    int y = m.margin;
    l.avatar = QRect(left, y, m.postAvatar, m.postAvatar);
    l.pillText = MineCollectionText::postTypeLabel(post.postType);
    const int pillWidth = mineCardPillWidth(l.pillText);
    l.pill = QRect(right - pillWidth, y, pillWidth, m.postAvatar);
    // QRect::right() is the last column inside, hence the 1 before the 10 px gap. With the margin
    // of 16 and the avatar of 36, right() is 51 and the text starts at 62.
    const int textLeft = l.avatar.right() + 1 + 10;
    // The chip and 8 px before it are kept free only when there is a chip; otherwise the name may
    // run to the card's inner edge.
    const int textWidth = std::max(0, right - (pillWidth > 0 ? pillWidth + 8 : 0) - textLeft);
    l.name = QRect(textLeft, y, textWidth, m.postAvatar / 2);
    l.time = QRect(textLeft, y + m.postAvatar / 2, textWidth, m.postAvatar / 2);
    y += m.postAvatar;

    const QString title = Text::trim(post.title);
    if (!title.isEmpty()) {
        y += m.lineGap;
        l.title = PostFeedCardLayout::elidedLines(title, m.title.font, width, 2);
        l.titleTop = y;
        // Moves on by the lines really produced, so a short title takes one line's height and not
        // the two it may use.
        y += int(l.title.size()) * mineCardLineHeight(m.title);
    }
    const QString summary = MinePostCardDelegate::summary(post);
    if (!summary.isEmpty()) {
        y += m.lineGap;
        l.summary = PostFeedCardLayout::elidedLines(summary, m.body.font, width, 3);
        l.summaryTop = y;
        y += int(l.summary.size()) * mineCardLineHeight(m.body);
    }
    if (media) {
        // The content is built from the same post and the same widest lone image here, in paint()
        // and in editorEvent(). A difference between them would make the images miss the space
        // reserved here.
        const int mediaHeight = media->height(MineCardMedia::contentOf(post, m.postSingleImage), width);
        if (mediaHeight > 0) {
            y += m.mediaGap;
            l.media = QRect(left, y, width, mediaHeight);
            y += mediaHeight;
        }
    }

    // Like and comment side by side from the left, "来自 <community>" after them, or under them when the line is
    // too short for both.
    y += m.lineGap;
    const int actionHeight = m.actionRowHeight;
    // The cell starts one padding left of the margin, so its icon lines up with the text above
    // while the clickable area reaches into the margin. The width depends on the count, so a
    // longer like count also pushes the comment cell to the right.
    l.like = QRect(left - a.actionPadding, y, minePostCardActionWidth(PostListActions::countText(shown.likeCount)), actionHeight);
    l.comment = QRect(l.like.right() + 1 + m.actionGap, y,
        minePostCardActionWidth(PostListActions::countText(shown.commentCount)), actionHeight);
    y += actionHeight;
    if (post.community && post.community->id > 0) {
        l.communityText = QStringLiteral("来自 ") + post.community->name;
        const int needed = mineCardTextWidth(m.meta.font, l.communityText);
        const int besideLeft = l.comment.right() + 1 + m.actionGap;
        // In a 360 px row the inner right edge is 344. If the comment cell leaves off at 150, a
        // 100 px text fits, since 250 is not beyond 344, and is set flush right from 244. A text
        // of 200 would need 350, so it goes on a line of its own that adds to the height.
        if (besideLeft + needed <= right) {
            l.community = QRect(right - needed, l.like.top(), needed, actionHeight);
        } else {
            l.community = QRect(left, y, width, mineCardLineHeight(m.meta));
            y += l.community.height();
        }
    }
    l.height = y + m.margin;
    return l;
}

} // namespace

// ---- own posts

MinePostCardDelegate::MinePostCardDelegate(Now now, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_now(std::move(now))
{
}

// Null is allowed: the layout then has no image block and the author's avatar becomes a letter in
// a circle.
void MinePostCardDelegate::setMedia(MineCardMedia *media)
{
    m_media = media;
}

// Null is allowed here too: posts are then shown as the model holds them, a click on the like cell
// does nothing and one on the comment cell opens the row.
void MinePostCardDelegate::setActions(PostListActions *actions)
{
    m_actions = actions;
}

PostListActions *MinePostCardDelegate::actions() const
{
    return m_actions;
}

QString MinePostCardDelegate::summary(const FeedPost &post)
{
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n]\\s*"));
    // Blank content, such as spaces only, counts as missing and gives way to the preview.
    const QString content = Text::trim(post.content).isEmpty() ? post.contentPreview : post.content;
    // Trimming comes first, so breaks at the ends vanish instead of turning into spaces. Inside
    // the text, a run of white space that holds a break becomes one space, as in "a", two breaks,
    // "b", which gives "a b"; spaces within a line stay as they are.
    return Text::trim(Text::trim(content).replace(breaks, QStringLiteral(" ")));
}

FeedPost MinePostCardDelegate::shown(const FeedPost &post) const
{
    return m_actions ? m_actions->shown(post) : post;
}

// The point is moved into row coordinates, as the layout knows nothing of the row's place in the
// list. The cells are tried before the card, which takes whatever is left, the community text
// included.
MinePostCardDelegate::Hit MinePostCardDelegate::hitAt(const QRect &row, const FeedPost &post, const QPoint &point) const
{
    if (!row.contains(point))
        return Hit::none;
    const MinePostCardLayout l = minePostCardLayout(post, shown(post), m_media, row.width());
    const QPoint p = point - row.topLeft();
    if (l.like.contains(p))
        return Hit::like;
    if (l.comment.contains(p))
        return Hit::comment;
    if (l.media.contains(p))
        return Hit::media;
    return Hit::card;
}

QSize MinePostCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant item = index.data(PagedCollectionModel::ItemRole);
    // An item of another type gets a height of 0, and paint() skips it by the same test.
    if (item.metaType() != QMetaType::fromType<FeedPost>())
        return { option.rect.width(), 0 };
    const FeedPost post = item.value<FeedPost>();
    return { option.rect.width(), minePostCardLayout(post, shown(post), m_media, option.rect.width()).height };
}

void MinePostCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant item = index.data(PagedCollectionModel::ItemRole);
    if (item.metaType() != QMetaType::fromType<FeedPost>() || option.rect.isEmpty())
        return;
    const FeedPost post = item.value<FeedPost>();
    const FeedPost current = shown(post);
    const MineCardMetrics &m = MineCardMetrics::standard();
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    const PostFeedCardStyle &a = PostFeedCardStyle::standard();
    const QRect row = option.rect;
    // Must use the same post, shown state and width as sizeHint(), or the content would not fit
    // the height the list has given the row.
    const MinePostCardLayout l = minePostCardLayout(post, current, m_media, row.width());
    const QPoint origin = row.topLeft();
    // The early return lies before this line, so each save() meets its restore() at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    mineCardPaintFrame(*painter, row);

    const QRect avatar = l.avatar.translated(origin);
    if (m_media)
        m_media->paintAvatar(*painter, avatar, post.author);
    else
        mineCardPaintLetter(*painter, QRectF(avatar), post.author.displayName, true);
    mineCardPaintPill(*painter, QPoint(l.pill.left() + origin.x(), l.pill.center().y() + origin.y()), l.pillText);
    painter->setFont(m.name.font);
    painter->setPen(m.name.color);
    painter->drawText(l.name.translated(origin), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(m.name.font).elidedText(post.author.displayName, Qt::ElideRight, l.name.width()));
    painter->setFont(m.meta.font);
    painter->setPen(m.meta.color);
    // The time label is relative to m_now when one was given, else to the system clock in UTC.
    painter->drawText(l.time.translated(origin), Qt::AlignLeft | Qt::AlignVCenter,
        MineCollectionText::timeLabel(post.publishedAt, m_now ? m_now() : Instant::fromDateTime(QDateTime::currentDateTimeUtc())));

    // Draws lines the layout has already elided, spaced by the same line height the layout added
    // up, so they fill exactly the space kept for them.
    const auto paintLines = [&](const QStringList &texts, int top, const NuvoTextStyle &style) {
        painter->setFont(style.font);
        painter->setPen(style.color);
        const int height = mineCardLineHeight(style);
        int y = top + origin.y();
        for (const QString &line : texts) {
            painter->drawText(QRect(origin.x() + m.margin, y, row.width() - 2 * m.margin, height),
                Qt::AlignLeft | Qt::AlignVCenter, line);
            y += height;
        }
    };
    paintLines(l.title, l.titleTop, m.title);
    paintLines(l.summary, l.summaryTop, m.body);
    if (m_media && !l.media.isEmpty())
        m_media->paint(*painter, MineCardMedia::contentOf(post, m.postSingleImage), index, l.media.translated(origin));

    const bool pending = m_actions && m_actions->isLikePending(post.id);
    // Paints one cell: an icon, or a spinner in its place while busy, then the count. The count
    // stays visible while busy, so the cell keeps its look and its width.
    const auto paintAction = [&](const QRect &cell, NuvoIconShape icon, bool active, bool busy, const QString &count) {
        const QRectF iconBox(cell.left() + a.actionPadding, cell.top() + (cell.height() - a.actionIconSize) / 2.0,
            a.actionIconSize, a.actionIconSize);
        if (busy) {
            QPen pen(a.actionIdle, a.actionSpinnerStroke);
            pen.setCapStyle(Qt::RoundCap);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            // The angle comes from the clock, one degree for each 4 ms, so a full turn takes 1440
            // ms and 720 ms is half a turn. No state is kept; each repaint draws the arc where it
            // belongs at that moment.
            const int start = int((QDateTime::currentMSecsSinceEpoch() / 4) % 360);
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The negative
            // start makes the gap travel clockwise, and 270 leaves a quarter of the circle open.
            painter->drawArc(iconBox.adjusted(1, 1, -1, -1), -start * 16, 270 * 16);
        } else {
            NuvoIcons::paint(*painter, icon, iconBox, active ? a.actionActive : a.actionIdle);
        }
        painter->setFont(a.actionCount.font);
        painter->setPen(a.actionCount.color);
        painter->drawText(QRect(int(iconBox.right()) + a.actionIconGap, cell.top(),
                              cell.right() - int(iconBox.right()) - a.actionIconGap, cell.height()),
            Qt::AlignLeft | Qt::AlignVCenter, count);
    };
    // The heart and the count come from the shown state, while the busy flag is looked up by the
    // post's id.
    paintAction(l.like.translated(origin), current.isLiked ? NuvoIconShape::HeartFilled : NuvoIconShape::Heart,
        current.isLiked, pending, PostListActions::countText(current.likeCount));
    paintAction(l.comment.translated(origin), NuvoIconShape::ChatBubble, false, false,
        PostListActions::countText(current.commentCount));
    if (!l.communityText.isEmpty()) {
        painter->setFont(m.meta.font);
        painter->setPen(s.accent);
        // Beside the cells the text fits as measured; the eliding matters on the line of its own,
        // where it may be wider than the card.
        painter->drawText(l.community.translated(origin), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(m.meta.font).elidedText(l.communityText, Qt::ElideRight, l.community.width()));
    }
    painter->restore();
}

// Reacts to the release of the left button alone and lets other events pass with false. A result
// of true tells the view that the click has been dealt with.
bool MinePostCardDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!mineCardIsRelease(event))
        return false;
    const QPoint point = static_cast<QMouseEvent *>(event)->position().toPoint();
    const QVariant item = index.data(PagedCollectionModel::ItemRole);
    if (item.metaType() != QMetaType::fromType<FeedPost>())
        return false;
    const FeedPost post = item.value<FeedPost>();
    switch (hitAt(option.rect, post, point)) {
    case Hit::none:
        return false;
    case Hit::like:
        // The click counts as handled even without actions, so a tap on the heart does not open
        // the post.
        if (m_actions)
            fireAndForget(m_actions->toggleLike(post));
        return true;
    case Hit::comment:
        // The call is started and not awaited, since an event handler has to return at once.
        // Without actions the click falls back to opening the row.
        if (m_actions)
            fireAndForget(m_actions->openComments(post.id));
        else
            Q_EMIT rowClicked(post.id);
        return true;
    case Hit::media: {
        // hitAt() reports only the kind of target, so the layout is computed again to get the
        // image block's rectangle. It is moved into the view's coordinates because point is still
        // in those.
        const MinePostCardLayout l = minePostCardLayout(post, shown(post), m_media, option.rect.width());
        const MineCardMetrics &m = MineCardMetrics::standard();
        // The media object gets the click first; when it does not take it, the click opens the
        // post like one on the rest of the card.
        if (m_media
            && m_media->activate(MineCardMedia::contentOf(post, m.postSingleImage), l.media.translated(option.rect.topLeft()), point))
            return true;
        Q_EMIT rowClicked(post.id);
        return true;
    }
    case Hit::card:
        Q_EMIT rowClicked(post.id);
        return true;
    }
    return true;
}

// ---- followed creators

MineCreatorRowDelegate::MineCreatorRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QString MineCreatorRowDelegate::interestLabel(const CreatorSummary &creator)
{
    // Only the first interest is shown; a creator without interests gets a fixed placeholder, so
    // the chip is there in both cases.
    return creator.mainInterests.isEmpty() ? QStringLiteral("待补齐") : creator.mainInterests.front().name;
}

QString MineCreatorRowDelegate::countsLine(const CreatorSummary &creator)
{
    // Followers are shortened by the shared count format, while the number of works is written out
    // in full.
    return MineCollectionText::compactCount(creator.followerCount) + QStringLiteral(" 粉丝  ·  ")
        + QString::number(creator.postCount) + QStringLiteral(" 作品");
}

// Gives paint() and editorEvent() the same rectangle. The width follows the fixed label plus 14 px
// on each side, and is at least 70, so it does not change while the button is busy.
QRect MineCreatorRowDelegate::buttonRect(const QRect &row)
{
    const MineCardMetrics &m = MineCardMetrics::standard();
    const int width = std::max(m.buttonMinWidth, mineCardTextWidth(m.button.font, QStringLiteral("已关注")) + 28);
    // The 1 makes up for right() being the last column inside. In a 360 px row right() is 359, so
    // a button of 70 starts at 274 and ends at 343, which leaves 16 px free.
    return QRect(row.right() - m.margin - width + 1, row.center().y() - m.buttonHeight / 2, width, m.buttonHeight);
}

QSize MineCreatorRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The height does not depend on the item, so nothing is read from the model here.
    return { option.rect.width(), MineCardMetrics::standard().creatorRowHeight };
}

void MineCreatorRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant item = index.data(PagedCollectionModel::ItemRole);
    if (item.metaType() != QMetaType::fromType<CreatorSummary>() || option.rect.isEmpty())
        return;
    const CreatorSummary creator = item.value<CreatorSummary>();
    const MineCardMetrics &m = MineCardMetrics::standard();
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(row, s.rowBackground);
    const QRectF avatar(row.left() + m.margin, row.center().y() - m.creatorAvatar / 2.0, m.creatorAvatar, m.creatorAvatar);
    mineCardPaintLetter(*painter, avatar, creator.displayName, true);

    const QRect button = buttonRect(row);
    const int textLeft = int(avatar.right()) + 12;
    const int textRight = button.left() - 12;
    const int nameHeight = mineCardLineHeight(m.name);
    const int metaHeight = mineCardLineHeight(m.meta);
    // Centres the name, a 6 px gap and the counts line as one block on the row's middle.
    const int top = row.center().y() - (nameHeight + 6 + metaHeight) / 2;
    const QString pill = interestLabel(creator);
    const int pillWidth = mineCardPillWidth(pill);
    // The chip follows the name on the same line, so its width and gap are taken off before the
    // name is elided. With 200 px between avatar and button, a chip of 60 and a gap of 6, the name
    // may use 134.
    const int nameRoom = std::max(0, textRight - textLeft - (pillWidth > 0 ? pillWidth + s.pillGap : 0));
    const QString name = QFontMetrics(m.name.font).elidedText(creator.displayName, Qt::ElideRight, nameRoom);
    painter->setFont(m.name.font);
    painter->setPen(m.name.color);
    painter->drawText(QRect(textLeft, top, nameRoom, nameHeight), Qt::AlignLeft | Qt::AlignVCenter, name);
    // Placed after the width of the elided name, not after the room for it, so the chip sits close
    // to a short name.
    mineCardPaintPill(*painter, QPoint(textLeft + mineCardTextWidth(m.name.font, name) + s.pillGap, top + nameHeight / 2), pill);
    painter->setFont(m.meta.font);
    painter->setPen(m.meta.color);
    painter->drawText(QRect(textLeft, top + nameHeight + 6, std::max(0, textRight - textLeft), metaHeight),
        Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(m.meta.font).elidedText(countsLine(creator), Qt::ElideRight, std::max(0, textRight - textLeft)));

    const bool busy = m_busy.contains(creator.id);
    painter->setPen(Qt::NoPen);
    QColor fill = s.lightGreen;
    // The paler fill marks the button as inactive while the request for this creator runs.
    if (busy)
        fill.setAlphaF(0.6);
    painter->setBrush(fill);
    painter->drawRoundedRect(QRectF(button), button.height() / 2.0, button.height() / 2.0);
    if (busy) {
        painter->setPen(QPen(s.accent, 2, Qt::SolidLine, Qt::RoundCap));
        painter->setBrush(Qt::NoBrush);
        const QRectF spinner(button.center().x() - 7, button.center().y() - 7, 14, 14);
        // The arc begins at twelve o'clock and covers three quarters of the circle
        // counter-clockwise.
        painter->drawArc(spinner, 90 * 16, 270 * 16);
    } else {
        painter->setFont(m.button.font);
        painter->setPen(m.button.color);
        painter->drawText(button, Qt::AlignCenter, QStringLiteral("已关注"));
    }
    painter->restore();
}

bool MineCreatorRowDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!mineCardIsRelease(event))
        return false;
    const QPoint point = static_cast<QMouseEvent *>(event)->position().toPoint();
    const QVariant item = index.data(PagedCollectionModel::ItemRole);
    if (!option.rect.contains(point) || item.metaType() != QMetaType::fromType<CreatorSummary>())
        return false;
    const qint64 id = item.value<CreatorSummary>().id;
    if (buttonRect(option.rect).contains(point)) {
        // A click on a busy button is swallowed: it sends no second unfollow and does not open the
        // creator either, because the else below belongs to the button test.
        if (!m_busy.contains(id))
            Q_EMIT unfollowClicked(id);
    } else {
        Q_EMIT rowClicked(id);
    }
    return true;
}

// ---- communities

MineCommunityRows::MineCommunityRows(QObject *parent)
    : QAbstractListModel(parent)
{
}

// Flattens both lists into one run of rows, each section led by a label row with its count. A
// label row has a label and a default community, a community row has an empty label; that
// difference is how the rest of the code tells them apart. Two created and one joined community
// give five rows: label, two communities, label, one community.
void MineCommunityRows::setCommunities(const QList<CommunitySummary> &created, const QList<CommunitySummary> &joined)
{
    QList<Row> rows;
    // An empty section adds nothing, not even its label.
    if (!created.isEmpty()) {
        rows.append(Row { QStringLiteral("我创建的"), int(created.size()), {}, {} });
        for (const CommunitySummary &community : created)
            rows.append(Row { {}, 0, community, QStringLiteral("我创建的") });
    }
    if (!joined.isEmpty()) {
        rows.append(Row { QStringLiteral("我加入的"), int(joined.size()), {}, {} });
        for (const CommunitySummary &community : joined)
            rows.append(Row { {}, 0, community, QStringLiteral("已加入") });
    }
    const auto same = [](const Row &a, const Row &b) {
        return a.label == b.label && a.count == b.count && a.badge == b.badge && a.community.id == b.community.id
            && a.community.name == b.community.name && a.community.memberCount == b.community.memberCount
            && a.community.postCount == b.community.postCount;
    };
    // Rows added at the end (a new page) keep the scroll position.
    bool extends = rows.size() >= m_rows.size() && !m_rows.isEmpty();
    // Stops at the first row that differs; the old rows must be an exact beginning of the new ones
    // to count as extended. An empty model never does, so the first filling is a reset.
    for (qsizetype i = 0; extends && i < m_rows.size(); ++i)
        extends = same(rows[i], m_rows[i]);
    if (extends && rows.size() > m_rows.size()) {
        // The range is inclusive and must be announced before m_rows changes. Going from three
        // rows to five, as when a first joined community arrives below two created ones, announces
        // rows 3 to 4.
        beginInsertRows({}, int(m_rows.size()), int(rows.size()) - 1);
        m_rows = std::move(rows);
        endInsertRows();
        return;
    }
    // The number of rows is unchanged and each passed the comparison, so no signal is sent and the
    // view is left alone.
    if (extends)
        return;
    // Shorter lists and changed rows end up here, where the view has to drop what it knew and read
    // everything again.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int MineCommunityRows::rowCount(const QModelIndex &parent) const
{
    // A flat list has rows only under the invalid root index, so a valid parent has none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MineCommunityRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case CommunityRole:
        // Label rows answer with an empty variant, so readers should look at LabelRole before they
        // ask for a community.
        return row.label.isEmpty() ? QVariant::fromValue(row.community) : QVariant();
    case BadgeRole:
        return row.badge;
    case LabelRole:
        return row.label;
    case CountRole:
        return row.count;
    case Qt::DisplayRole:
        return row.label.isEmpty() ? row.community.name : row.label;
    default:
        return {};
    }
}

MineCommunityRowDelegate::MineCommunityRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QString MineCommunityRowDelegate::subtitle(const CommunitySummary &community)
{
    // The line break is a separator for paint(), which splits the text there and elides each part
    // alone. The numbers are filled in before the name is added, so a percent sign in the name is
    // not taken for a placeholder.
    return QStringLiteral("%1 成员  ·  %2 条动态\n").arg(community.memberCount).arg(community.postCount)
        + community.creator.displayName;
}

QSize MineCommunityRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const MineCardMetrics &m = MineCardMetrics::standard();
    const bool label = !index.data(MineCommunityRows::LabelRole).toString().isEmpty();
    // A community row includes the gap between cards, which paint() takes off again in halves.
    // With a gap of 10 the row is 106 high, 5 go above and 5 below, and the card keeps its 96.
    // Label rows have their fixed height with no gap added.
    return { option.rect.width(), label ? m.labelRowHeight : m.communityRowHeight + MineCollectionStyle::standard().cardGap };
}

void MineCommunityRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const MineCardMetrics &m = MineCardMetrics::standard();
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    // The list's margin at both sides and half the gap between cards above and below.
    const QRect row = option.rect.adjusted(s.listMargin, s.cardGap / 2, -s.listMargin, -s.cardGap / 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QString label = index.data(MineCommunityRows::LabelRole).toString();
    if (!label.isEmpty()) {
        // The label sits 4 px below the row's middle. The bar, the title and the count are all
        // placed around this one line, so they move together.
        const int centre = row.top() + row.height() / 2 + 4;
        painter->setPen(Qt::NoPen);
        painter->setBrush(s.accent);
        painter->drawRoundedRect(QRectF(row.left() + 2, centre - 8, 4, 16), 2, 2);
        painter->setFont(m.name.font);
        painter->setPen(m.name.color);
        const int titleWidth = mineCardTextWidth(m.name.font, label);
        painter->drawText(QRect(row.left() + 12, centre - 12, titleWidth + 2, 24), Qt::AlignLeft | Qt::AlignVCenter, label);
        painter->setFont(m.meta.font);
        painter->setPen(m.meta.color);
        // The count starts 8 px after the measured title, so it follows labels of any length.
        painter->drawText(QRect(row.left() + 12 + titleWidth + 8, centre - 12, 80, 24), Qt::AlignLeft | Qt::AlignVCenter,
            QString::number(index.data(MineCommunityRows::CountRole).toInt()));
        painter->restore();
        return;
    }
    // Read only after the label branch has returned, since a label row has no community to give.
    const CommunitySummary community = index.data(MineCommunityRows::CommunityRole).value<CommunitySummary>();
    mineCardPaintFrame(*painter, row);
    const QRectF image(row.left() + m.margin, row.center().y() - m.communityImage / 2.0, m.communityImage, m.communityImage);
    mineCardPaintLetter(*painter, image, community.name, false);
    const QString badge = index.data(MineCommunityRows::BadgeRole).toString();
    const int badgeWidth = mineCardPillWidth(badge);
    const int right = row.right() - m.margin;
    const int textLeft = int(image.right()) + 12;
    // The badge and the chevron share one column at the right, one above the middle and one below,
    // so the wider of the two decides how much room the text loses. A badge of 60 beside the
    // chevron of 14 costs 60 + 10 = 70 px.
    const int textRight = right - std::max(badgeWidth, m.chevron) - 10;
    const int nameHeight = mineCardLineHeight(m.name);
    const int metaHeight = mineCardLineHeight(m.meta);
    // The block to be centred is the name, a 4 px gap and two lines of meta text.
    const int top = row.center().y() - (nameHeight + 4 + 2 * metaHeight) / 2;
    painter->setFont(m.name.font);
    painter->setPen(m.name.color);
    painter->drawText(QRect(textLeft, top, std::max(0, textRight - textLeft), nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(m.name.font).elidedText(community.name, Qt::ElideRight, std::max(0, textRight - textLeft)));
    painter->setFont(m.meta.font);
    painter->setPen(m.meta.color);
    const QStringList sub = subtitle(community).split(u'\n');
    // At most two lines are drawn, which is what the centring allows for; a line break inside the
    // creator's name would add a third part, and that is dropped.
    for (qsizetype i = 0; i < sub.size() && i < 2; ++i) {
        painter->drawText(QRect(textLeft, top + nameHeight + 4 + int(i) * metaHeight, std::max(0, textRight - textLeft), metaHeight),
            Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(m.meta.font).elidedText(sub[i], Qt::ElideRight, std::max(0, textRight - textLeft)));
    }
    // Here right is the last column inside, so the 1 makes the badge end on it: with right at 343
    // and a width of 60 it covers 284 to 343.
    mineCardPaintPill(*painter, QPoint(right - badgeWidth + 1, row.center().y() - 10), badge);
    painter->setPen(QPen(s.secondaryText, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    // The tip is the point both strokes of the chevron meet at, 14 px below the middle to stay
    // clear of the badge.
    const QPointF tip(right - 3, row.center().y() + 14);
    painter->drawPolyline(QList<QPointF> { tip + QPointF(-4, -5), tip, tip + QPointF(-4, 5) });
    painter->restore();
}

bool MineCommunityRowDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // The whole row is tested, with the margin and the gap around the card, not just the card
    // itself.
    if (!mineCardIsRelease(event) || !option.rect.contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
        return false;
    // Labels are not clickable; false leaves the event to the view.
    if (!index.data(MineCommunityRows::LabelRole).toString().isEmpty())
        return false;
    Q_EMIT rowClicked(index.data(MineCommunityRows::CommunityRole).value<CommunitySummary>().id);
    return true;
}
