/*
 * Draws feed cards from the PostFeedCardContent their rows hold under ContentRole, and tells which
 * part of a card lies under a point. Measuring, painting and hit-testing each compute the layout
 * afresh from the content, the media view and the row's width, so they agree only while those
 * inputs do. Painting also drives image loading: a missing picture is requested in the background
 * while a placeholder shows, and the finished load repaints the viewport, where the next paint
 * finds it. The picture, pending, failed and fallback records are shared by all rows, so posts
 * showing one address share its failure too.
 */
#include "components/post/post_feed_card_delegate.h"

#include "async/fire_and_forget.h"
#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_icons.h"
#include "components/post/post_author_style.h"
#include "components/post/post_feed_card_media_pool.h"
#include "components/post/post_feed_card_style.h"
#include "components/post/post_media_style.h"
#include "platform/images/image_loader.h"
#include "viewmodels/post/post_list_actions.h"
#include "viewmodels/post/post_media_grid_controller.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

enum FeedCardIcon { feedCardHeart, feedCardHeartFilled, feedCardComment, feedCardShare };

// Used by the failed tile and by its tooltip, so a tile too small for the whole text still gives
// it on hover.
constexpr QStringView kFeedCardImageFailedText = u"加载失败 · 点击重试";

void feedCardPaintIcon(QPainter &painter, int icon, const QRectF &box, const QColor &color)
{
    switch (icon) {
    case feedCardHeart:
        NuvoIcons::paint(painter, NuvoIconShape::Heart, box, color);
        break;
    case feedCardHeartFilled:
        NuvoIcons::paint(painter, NuvoIconShape::HeartFilled, box, color);
        break;
    case feedCardComment:
        NuvoIcons::paint(painter, NuvoIconShape::ChatBubble, box, color);
        break;
    default:
        NuvoIcons::paint(painter, NuvoIconShape::Share, box, color);
        break;
    }
}

// A turning progress ring; the list repaints while one shows.
void feedCardPaintRing(QPainter &painter, const QRectF &box, const QColor &color, qreal stroke)
{
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The angle comes from the clock, so no state is kept between paints: one degree per 4 ms, a
    // full turn in 1440 ms. drawArc counts sixteenths of a degree counterclockwise, so the negated
    // start turns the ring clockwise, and 270 * 16 leaves a quarter open.
    const int start = int((QDateTime::currentMSecsSinceEpoch() / 4) % 360);
    // The pen is centred on the arc; half a stroke of inset keeps the ring inside its box.
    const qreal inset = stroke / 2;
    painter.drawArc(box.adjusted(inset, inset, -inset, -inset), -start * 16, 270 * 16);
}

} // namespace

PostFeedCardDelegate::PostFeedCardDelegate(PostListActions *actions, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_actions(actions)
{
}

PostFeedCardDelegate::~PostFeedCardDelegate() = default;

// Either pointer may be null. Without media, cards are laid out with an empty PostMediaGridView;
// without a view, no repaint is requested and loader() has no window to look in.
void PostFeedCardDelegate::attach(QAbstractItemView *view, PostFeedCardMediaPool *media)
{
    m_view = view;
    m_media = media;
}

void PostFeedCardDelegate::setImageLoader(ImageLoader *loader)
{
    m_loader = loader;
}

// Looked up on first need and then kept. While the lookup yields null, each call tries again, and
// picture() returns no image.
ImageLoader *PostFeedCardDelegate::loader() const
{
    // The loader of the window the list ended up in, unless one was given.
    if (!m_loader && m_view)
        m_loader = ImageLoaderScope::loaderFor(m_view);
    return m_loader;
}

// Empty when the row holds no card content; callers then leave the row to the base class or do
// nothing.
std::optional<PostFeedCardContent> PostFeedCardDelegate::contentOf(const QModelIndex &index)
{
    const QVariant value = index.data(ContentRole);
    if (!value.canConvert<PostFeedCardContent>())
        return std::nullopt;
    return value.value<PostFeedCardContent>();
}

// Shared by sizeHint() and hitAt(). It only reads the media view; the controllerFor() call is left
// to paint(), so measuring a row does not count as showing it.
std::optional<PostFeedCardLayout> PostFeedCardDelegate::layoutFor(const QModelIndex &index, int rowWidth) const
{
    const std::optional<PostFeedCardContent> content = contentOf(index);
    if (!content)
        return std::nullopt;
    const PostMediaGridView media = m_media ? m_media->viewFor(content->media) : PostMediaGridView {};
    return PostFeedCardLayout::compute(*content, media, rowWidth);
}

// The height depends on how the text wraps, so option.rect must already have the width the row is
// painted at. A row whose content or media view changes keeps its old height until the view asks
// for this again.
QSize PostFeedCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const std::optional<PostFeedCardLayout> l = layoutFor(index, option.rect.width());
    return l ? QSize(option.rect.width(), l->height) : QStyledItemDelegate::sizeHint(option, index);
}

void PostFeedCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const std::optional<PostFeedCardContent> content = contentOf(index);
    if (!content)
        return;
    // Painting a row is what puts its image block on screen.
    if (m_media)
        m_media->controllerFor(content->media, index);
    const PostFeedCardStyle &s = PostFeedCardStyle::standard();
    const PostMediaGridView mediaView = m_media ? m_media->viewFor(content->media) : PostMediaGridView {};
    const PostFeedCardLayout l = PostFeedCardLayout::compute(*content, mediaView, option.rect.width());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The layout's rectangles are relative to the row's top left corner, so everything below draws
    // in row coordinates; hitAt() subtracts the same corner from its point.
    painter->translate(option.rect.topLeft());

    const bool hovered = m_hoveredRow == index && m_hoveredHit != Hit::none;
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    QPainterPath card;
    // Half the border's width is taken off each side because the pen straddles the path; otherwise
    // the outer half of the border would fall outside the card.
    const qreal half = s.borderWidth / 2;
    card.addRoundedRect(QRectF(l.card).adjusted(half, half, -half, -half), s.radius, s.radius);
    painter->fillPath(card, s.background);
    // Focus wins over hover when a card has both.
    painter->setPen(QPen(focused ? s.focusBorder : hovered ? s.hoverBorder : s.border, s.borderWidth));
    painter->drawPath(card);

    paintHeader(*painter, *content, l);

    painter->setPen(s.title.color);
    painter->setFont(s.title.font);
    // Lines advance by whole pixels: a spacing of 20.4 becomes 21, so the third line starts 42
    // below the top. The layout's title height has to allow for this rounded step; the body works
    // the same way.
    const int titleLine = int(std::ceil(s.title.lineSpacing()));
    for (qsizetype i = 0; i < l.titleLines.size(); ++i)
        painter->drawText(QRect(l.title.left(), l.title.top() + int(i) * titleLine, l.title.width(), titleLine),
            Qt::AlignLeft | Qt::AlignVCenter, l.titleLines.at(i));
    painter->setPen(s.body.color);
    painter->setFont(s.body.font);
    const int bodyLine = int(std::ceil(s.body.lineSpacing()));
    for (qsizetype i = 0; i < l.bodyLines.size(); ++i)
        painter->drawText(QRect(l.body.left(), l.body.top() + int(i) * bodyLine, l.body.width(), bodyLine),
            Qt::AlignLeft | Qt::AlignVCenter, l.bodyLines.at(i));

    paintMedia(*painter, *content, index, l);

    if (!l.footer.isEmpty()) {
        painter->setPen(s.footer.color);
        painter->setFont(s.footer.font);
        painter->drawText(l.footer, Qt::AlignLeft | Qt::AlignVCenter, l.shownFooter);
    }
    paintActions(*painter, *content, index, l);
    painter->restore();
}

void PostFeedCardDelegate::paintHeader(QPainter &painter, const PostFeedCardContent &content, const PostFeedCardLayout &l) const
{
    const PostAuthorStyle &a = PostAuthorStyle::standard();
    const PostMediaStyle &m = PostMediaStyle::standard();
    QPainterPath circle;
    circle.addEllipse(QRectF(l.avatar));
    // Decoded at one fixed size, whatever the screen's pixel ratio. No fallback is passed, so a
    // single failed load puts the address in m_failed, and the person icon stays because request()
    // skips it from then on.
    const QImage avatar = picture(content.avatarUrl.trimmed(), {}, QSize(a.avatarDecodeSize, a.avatarDecodeSize), {});
    if (avatar.isNull()) {
        painter.fillPath(circle, m.tileBackground);
        NuvoIcons::paint(painter, NuvoIconShape::Person, QRectF(l.avatar).adjusted(8, 8, -8, -8), m.placeholderIcon);
    } else {
        painter.save();
        painter.setClipPath(circle);
        postFeedDrawPicture(painter, avatar, QRectF(l.avatar), false);
        painter.restore();
    }
    painter.setFont(a.name.font);
    painter.setPen(a.name.color);
    painter.drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter, l.shownName);
    if (!l.verified.isEmpty())
        NuvoIcons::paint(painter, NuvoIconShape::CheckCircle, QRectF(l.verified), a.verified);
    painter.setFont(a.subtitle.font);
    painter.setPen(a.subtitle.color);
    painter.drawText(l.subtitle, Qt::AlignLeft | Qt::AlignVCenter, l.shownSubtitle);

    const PostFeedCardStyle &s = PostFeedCardStyle::standard();
    if (!l.tag.isEmpty()) {
        QPainterPath pill;
        pill.addRoundedRect(QRectF(l.tag), s.tagRadius, s.tagRadius);
        painter.fillPath(pill, s.tagBackground);
        painter.setFont(s.tag.font);
        painter.setPen(s.tag.color);
        painter.drawText(l.tag, Qt::AlignCenter, l.shownTag);
    }
    if (!l.menu.isEmpty()) {
        QRectF icon(0, 0, s.menuIconSize, s.menuIconSize);
        icon.moveCenter(QRectF(l.menu).center());
        NuvoIcons::paint(painter, NuvoIconShape::More, icon, s.menuIcon);
    }
    // Both tests are needed: the optional is dereferenced below, and the layout may have given the
    // button no room.
    if (content.follow && !l.follow.isEmpty()) {
        const bool following = content.follow->isFollowing;
        QPainterPath pill;
        pill.addRoundedRect(QRectF(l.follow), a.followRadius, a.followRadius);
        painter.fillPath(pill, following ? a.followingBackground : a.followBackground);
        const QColor text = following ? a.followingText : a.followText;
        // While the follow request is busy, a ring in the label's colour replaces the label; the
        // pill keeps the colours of the current state.
        if (content.follow->busy) {
            QRectF ring(0, 0, a.followSpinnerSize, a.followSpinnerSize);
            ring.moveCenter(QRectF(l.follow).center());
            feedCardPaintRing(painter, ring, text, a.followSpinnerStroke);
        } else {
            painter.setFont(a.followLabel.font);
            painter.setPen(text);
            painter.drawText(l.follow, Qt::AlignCenter,
                painter.fontMetrics().elidedText(following ? QStringLiteral("已关注") : QStringLiteral("关注"),
                    Qt::ElideRight, l.follow.width()));
        }
    }
}

void PostFeedCardDelegate::paintMedia(
    QPainter &painter, const PostFeedCardContent &content, const QModelIndex &index, const PostFeedCardLayout &l) const
{
    if (l.media.isEmpty())
        return;
    const PostMediaStyle &m = PostMediaStyle::standard();
    PostMediaGridController *controller = m_media ? m_media->existing(content.media.postId) : nullptr;
    const PostMediaGridView view = m_media ? m_media->viewFor(content.media) : PostMediaGridView {};
    painter.setFont(m.statusText.font);
    // An unavailable block is one line of text and has no tiles to draw; hitAt() reports the same
    // line as mediaUnavailable.
    if (view.kind == PostMediaGridView::Kind::Unavailable) {
        painter.setPen(m.statusText.color);
        painter.drawText(l.mediaText, Qt::AlignLeft | Qt::AlignVCenter, PostMediaGridController::kUnavailableText);
        return;
    }
    // Pictures are requested in device pixels: a tile of 120 x 90 at a ratio of 2 asks for 240 x
    // 180. The size is part of the cache key, so a screen with another ratio gets its own decode.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The layout was computed from an earlier viewFor() call, so the loop is bounded by both
    // lists.
    for (qsizetype i = 0; i < l.tiles.size() && i < view.tiles.size(); ++i) {
        const QRect &box = l.tiles.at(i);
        const PostMediaGridTile &tile = view.tiles.at(i);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(box), m.tileRadius, m.tileRadius);
        painter.fillPath(clip, m.tileBackground);
        QImage image;
        // A failed address skips picture() altogether and shows the retry text until retryImage()
        // clears it.
        const bool failed = tile.hasImage && !tile.address.isEmpty() && m_failed.contains(tile.address);
        if (tile.hasImage && !tile.address.isEmpty() && !failed) {
            std::function<void(QSize)> natural;
            // The lone image's shape is told once per binding: the tile it sizes would ask again at its new size.
            const QString reported = tile.address + QLatin1Char('#')
                + QString::number(controller ? controller->bindingEpoch() : 0) + QLatin1Char('#')
                + QString::number(content.media.postId);
            // Once this key is in m_sized the callback stays empty. The key holds the binding
            // epoch and the post, so a new binding, or another post with the same image, reports
            // again.
            if (view.singleImageMode && controller && !m_sized.contains(reported)) {
                const QPointer<PostMediaGridController> target(controller);
                const QPointer<const PostFeedCardDelegate> self(this);
                // The callback may run long after this paint, hence the guarded pointers. Address
                // and epoch are copied now, so the report names the binding that asked rather than
                // the one current when the image arrives.
                natural = [self, target, reported, address = tile.address, epoch = controller->bindingEpoch()](QSize size) {
                    if (!self || !target || size.isEmpty() || self->m_sized.contains(reported))
                        return;
                    // Marked before reporting, so that a repaint set off by the report finds the
                    // key and does not report a second time.
                    self->m_sized.insert(reported);
                    target->reportNaturalSize(address, size, epoch);
                };
            }
            image = picture(tile.address, tile.fallbackAddress, (QSizeF(box.size()) * dpr).toSize(), natural);
        }
        if (failed) {
            painter.fillPath(clip, m.retryBackground);
            painter.setFont(m.retryText.font);
            painter.setPen(m.retryText.color);
            const QRect room = box.adjusted(m.retryPadding, m.retryPadding, -m.retryPadding, -m.retryPadding);
            const int em = m.retryText.font.pixelSize();
            // Chooses the short text when the room is under four characters wide or two lines
            // high. With a 12 pixel font, a room 40 wide is under 48 and gets "重试".
            const bool small = room.width() < 4 * em || room.height() < 2 * em * m.retryText.lineHeight.value_or(1.0);
            painter.drawText(room, Qt::AlignCenter, small ? QStringLiteral("重试") : kFeedCardImageFailedText.toString());
            painter.setFont(m.statusText.font);
        } else if (image.isNull()) {
            QRectF icon(0, 0, m.placeholderIconSize, m.placeholderIconSize);
            icon.moveCenter(QRectF(box).center());
            NuvoIcons::paint(painter, NuvoIconShape::Landscape, icon, m.placeholderIcon);
        } else {
            painter.save();
            painter.setClipPath(clip);
            postFeedDrawPicture(painter, image, QRectF(box), tile.contain);
            painter.restore();
        }
    }
    if (view.statusText && !l.mediaText.isEmpty()) {
        const bool hovered = m_hoveredRow == index && m_hoveredHit == Hit::mediaStatus;
        QFont font = m.statusText.font;
        // The status line looks like a link only while it is hovered and can be pressed.
        font.setUnderline(hovered && view.statusEnabled);
        painter.setFont(font);
        painter.setPen(view.statusEnabled ? m.statusText.color : m.statusDisabled);
        painter.drawText(l.mediaText, Qt::AlignLeft | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(*view.statusText, Qt::ElideRight, l.mediaText.width()));
    }
}

void PostFeedCardDelegate::paintActions(
    QPainter &painter, const PostFeedCardContent &content, const QModelIndex &index, const PostFeedCardLayout &l) const
{
    // The overlay's copy supplies the like state and the counts, so a like shows without the
    // list's own post being changed. Without actions, the fetched post is drawn as it is.
    const FeedPost shown = m_actions ? m_actions->shown(content.post) : content.post;
    const bool pending = m_actions && m_actions->isLikePending(content.post.id);
    const bool onRow = m_hoveredRow == index;
    paintAction(painter, l.like, Qt::AlignLeft, shown.isLiked ? feedCardHeartFilled : feedCardHeart, shown.isLiked,
        pending, PostListActions::countText(shown.likeCount), onRow && m_hoveredHit == Hit::like);
    // Without a share cell the comment action is the last one, so it aligns right instead of
    // centring.
    paintAction(painter, l.comment, content.showShare ? Qt::AlignHCenter : Qt::AlignRight, feedCardComment, false,
        false, PostListActions::countText(shown.commentCount), onRow && m_hoveredHit == Hit::comment);
    if (content.showShare)
        paintAction(painter, l.share, Qt::AlignRight, feedCardShare, false, false, QStringLiteral("分享"),
            onRow && m_hoveredHit == Hit::share);
}

void PostFeedCardDelegate::paintAction(QPainter &painter, const QRect &cell, Qt::Alignment alignment, int icon,
    bool active, bool busy, const QString &count, bool hovered) const
{
    const PostFeedCardStyle &s = PostFeedCardStyle::standard();
    const QFontMetrics metrics(s.actionCount.font);
    // Icon, gap and padding on both sides are taken off first; max() keeps a very narrow cell from
    // giving a negative text width.
    const int maxText = std::max(0, cell.width() - s.actionIconSize - s.actionIconGap - 2 * s.actionPadding);
    const QString text = metrics.elidedText(count, Qt::ElideRight, maxText);
    const int content = s.actionIconSize + s.actionIconGap + metrics.horizontalAdvance(text);
    const int boxWidth = std::min(cell.width(), content + 2 * s.actionPadding);
    int left = cell.left();
    // The box hugs its content inside the cell. QRect::right() is left + width - 1, hence the + 1:
    // a cell at 100 of width 80 has right() 179, and a box of 50 starts at 130 and ends flush. The
    // hover background covers this box only, while hitAt() accepts the whole cell.
    if (alignment & Qt::AlignHCenter)
        left = cell.left() + (cell.width() - boxWidth) / 2;
    else if (alignment & Qt::AlignRight)
        left = cell.right() + 1 - boxWidth;
    const QRect box(left, cell.top(), boxWidth, cell.height());
    if (hovered) {
        QPainterPath back;
        back.addRoundedRect(QRectF(box), s.actionRadius, s.actionRadius);
        painter.fillPath(back, s.actionHover);
    }
    const QColor color = active ? s.actionActive : s.actionIdle;
    const QRectF iconBox(box.left() + s.actionPadding, box.top() + (box.height() - s.actionIconSize) / 2.0,
        s.actionIconSize, s.actionIconSize);
    // A busy action shows a ring in place of its icon; the count beside it is still drawn.
    if (busy)
        feedCardPaintRing(painter, iconBox, s.actionIdle, s.actionSpinnerStroke);
    else
        feedCardPaintIcon(painter, icon, iconBox, color);
    painter.setFont(s.actionCount.font);
    painter.setPen(s.actionCount.color);
    painter.drawText(QRect(int(iconBox.right()) + s.actionIconGap, box.top(), metrics.horizontalAdvance(text) + 1,
                         box.height()),
        Qt::AlignLeft | Qt::AlignVCenter, text);
}

// Returns at once, with a null image when nothing is ready; a load is then started and the caller
// draws a placeholder. A given naturalSize runs during this call when the picture is at hand,
// otherwise when the load succeeds.
QImage PostFeedCardDelegate::picture(
    const QString &address, const QString &fallback, QSize decodeSize, std::function<void(QSize)> naturalSize) const
{
    ImageLoader *images = loader();
    if (address.isEmpty() || !images)
        return {};
    // Once an address has fallen back, its pictures are stored under the fallback, so the lookup
    // must use that source. request() still gets the original address, which is what the failed
    // and fallback records are keyed by.
    const QString source = m_usingFallback.value(address, address);
    const QString key = source + QLatin1Char('@') + QString::number(decodeSize.width()) + QLatin1Char('x')
        + QString::number(decodeSize.height());
    QImage image = m_pictures.value(key);
    if (image.isNull())
        image = images->cached(source, decodeSize);
    if (image.isNull())
        request(address, fallback, decodeSize, std::move(naturalSize));
    else if (naturalSize)
        naturalSize(image.size());
    return image;
}

// Starts at most one load at a time for an address and width, and none for a failed address. This
// matters because every repaint calls it again while the picture is missing.
void PostFeedCardDelegate::request(
    const QString &address, const QString &fallback, QSize decodeSize, std::function<void(QSize)> naturalSize) const
{
    // The height is not in this key, so a request for the same width but another height is dropped
    // while the first runs; the repaint after that load asks again.
    const QString key = address + QLatin1Char('@') + QString::number(decodeSize.width());
    if (m_pending.contains(key) || m_failed.contains(address))
        return;
    m_pending.insert(key);
    const QPointer<const PostFeedCardDelegate> self(this);
    // The lambda captures nothing and takes its values as parameters: a coroutine keeps its
    // parameters in its own frame, whereas captures would die with the lambda when request()
    // returns.
    auto load = [](QPointer<const PostFeedCardDelegate> self, QPointer<ImageLoader> images, QString address,
                    QString fallback, QSize decodeSize, QString key,
                    std::function<void(QSize)> naturalSize) -> QCoro::Task<void> {
        QString source = self ? self->m_usingFallback.value(address, address) : address;
        for (;;) {
            // Checked in each round, since the loader may be destroyed while a load is awaited.
            if (!images)
                co_return;
            try {
                auto loading = images->load(source, decodeSize);
                const QImage image = co_await std::move(loading);
                // The delegate may be gone after the wait, so no member may be touched before this
                // test.
                if (!self)
                    co_return;
                self->m_pending.remove(key);
                self->remember(source, decodeSize, image);
                if (naturalSize)
                    naturalSize(image.size());
                break;
            } catch (...) {
            }
            if (!self)
                co_return;
            const QString next = fallback.trimmed();
            // The fallback gets one try. With address A and fallback B, A fails and source becomes
            // B; if B fails too, source no longer equals address and A is marked failed. A load
            // that began at the remembered fallback goes straight to the failure.
            if (source == address && !next.isEmpty() && next != address) {
                // Tried once more from the fallback address before the failure view shows.
                source = next;
                self->m_usingFallback.insert(address, next);
                continue;
            }
            self->m_pending.remove(key);
            self->m_failed.insert(address);
            break;
        }
        // Needed after success and failure alike: one draws the picture, the other the retry text.
        // No row is recorded for a load, and several may show the address, so the whole viewport
        // is repainted.
        if (self && self->m_view)
            self->m_view->viewport()->update();
    };
    fireAndForget(load(self, loader(), address, fallback, decodeSize, key, std::move(naturalSize)));
}

// Keeps the newest kKeptPictures pictures by the order they were first stored; being painted does
// not extend a picture's stay. An evicted one comes back through the loader's cache or a new
// request.
void PostFeedCardDelegate::remember(const QString &source, QSize decodeSize, const QImage &image) const
{
    const QString key = source + QLatin1Char('@') + QString::number(decodeSize.width()) + QLatin1Char('x')
        + QString::number(decodeSize.height());
    // A key may stand in the order list only once; a second entry would let the older one evict a
    // picture that was just stored again.
    if (!m_pictures.contains(key))
        m_pictureOrder.append(key);
    m_pictures.insert(key, image);
    while (m_pictureOrder.size() > kKeptPictures)
        m_pictures.remove(m_pictureOrder.takeFirst());
}

// Takes the point in the same coordinates as rowRect. The first match wins, so specific parts come
// before Hit::card, which means the card's empty space; a point outside the card, such as a margin
// of the row, gives the default result.
PostFeedCardDelegate::HitResult PostFeedCardDelegate::hitAt(
    const QModelIndex &index, const QRect &rowRect, const QPoint &point) const
{
    const std::optional<PostFeedCardLayout> found = layoutFor(index, rowRect.width());
    if (!found)
        return {};
    const PostFeedCardLayout &l = *found;
    const QPoint p = point - rowRect.topLeft();
    if (!l.card.contains(p))
        return {};
    if (l.avatarTap.contains(p))
        return { Hit::avatar };
    if (l.name.contains(p) || l.subtitle.adjusted(0, 0, 0, 0).contains(p) || l.verified.contains(p))
        return { Hit::name };
    if (l.follow.contains(p))
        return { Hit::follow };
    if (l.menu.contains(p))
        return { Hit::menu };
    for (qsizetype i = 0; i < l.tiles.size(); ++i) {
        if (l.tiles.at(i).contains(p)) {
            const std::optional<PostFeedCardContent> content = contentOf(index);
            const PostMediaGridView view = m_media && content ? m_media->viewFor(content->media) : PostMediaGridView {};
            // A tile showing the retry text is a different target from one showing its picture, so
            // a press there can go to retryImage(). The test uses the same m_failed set as
            // paintMedia().
            if (i < view.tiles.size() && view.tiles.at(i).hasImage && m_failed.contains(view.tiles.at(i).address))
                return { Hit::mediaRetryImage, int(i) };
            return { Hit::mediaTile, int(i) };
        }
    }
    if (l.mediaText.contains(p)) {
        const std::optional<PostFeedCardContent> content = contentOf(index);
        const PostMediaGridView view = m_media && content ? m_media->viewFor(content->media) : PostMediaGridView {};
        return { view.kind == PostMediaGridView::Kind::Unavailable ? Hit::mediaUnavailable : Hit::mediaStatus };
    }
    if (l.footer.contains(p))
        return { Hit::footer };
    if (l.like.contains(p))
        return { Hit::like };
    if (l.comment.contains(p))
        return { Hit::comment };
    if (l.share.contains(p))
        return { Hit::share };
    return { Hit::card };
}

// The action's name followed by its count, read from the overlay's copy so that it matches what
// paintActions() draws. Parts other than like, comment and share give an empty string.
QString PostFeedCardDelegate::actionLabel(const FeedPost &post, Hit action) const
{
    const FeedPost shown = m_actions ? m_actions->shown(post) : post;
    switch (action) {
    case Hit::like:
        return (shown.isLiked ? QStringLiteral("取消点赞") : QStringLiteral("点赞")) + QLatin1Char(' ')
            + PostListActions::countText(shown.likeCount);
    case Hit::comment:
        return QStringLiteral("评论 ") + PostListActions::countText(shown.commentCount);
    case Hit::share:
        return QStringLiteral("分享 分享");
    default:
        return {};
    }
}

QString PostFeedCardDelegate::toolTipAt(const QModelIndex &index, const QRect &rowRect, const QPoint &point) const
{
    const HitResult hit = hitAt(index, rowRect, point);
    const std::optional<PostFeedCardContent> content = contentOf(index);
    if (!content)
        return {};
    switch (hit.hit) {
    case Hit::like:
        return m_actions && m_actions->shown(content->post).isLiked ? QStringLiteral("取消点赞") : QStringLiteral("点赞");
    case Hit::comment:
        return QStringLiteral("评论");
    case Hit::share:
        return QStringLiteral("分享");
    case Hit::menu:
        return content->menuToolTip.value_or(QString());
    case Hit::mediaRetryImage:
        return kFeedCardImageFailedText.toString();
    case Hit::mediaTile: {
        const PostMediaGridView view = m_media ? m_media->viewFor(content->media) : PostMediaGridView {};
        // The media view is fetched again after the hit test, so the tile index is checked before
        // use.
        return hit.tile < view.tiles.size() ? view.tiles.at(hit.tile).accessibleLabel : QString();
    }
    default:
        return {};
    }
}

void PostFeedCardDelegate::setHovered(const QModelIndex &index, Hit hit)
{
    // Mouse moves within one part end here without a repaint.
    if (QPersistentModelIndex(index) == m_hoveredRow && hit == m_hoveredHit)
        return;
    if (m_view) {
        // Both the row being left and the one being entered need repainting, or the old highlight
        // would stay. update() only schedules the paint, so the members set below are already in
        // place when it runs.
        if (m_hoveredRow.isValid())
            m_view->viewport()->update(m_view->visualRect(m_hoveredRow));
        if (index.isValid())
            m_view->viewport()->update(m_view->visualRect(index));
    }
    // A persistent index follows its row when others are inserted or removed, so the highlight
    // stays with the same post.
    m_hoveredRow = QPersistentModelIndex(index);
    m_hoveredHit = hit;
}

// Only clears records and repaints; paintMedia() then finds the address no longer failed and
// requests it through picture(). Other rows showing the same address are freed as well, but load
// only when they are next painted.
void PostFeedCardDelegate::retryImage(const QModelIndex &index, int tile)
{
    const std::optional<PostFeedCardContent> content = contentOf(index);
    if (!content || !m_media)
        return;
    const PostMediaGridView view = m_media->viewFor(content->media);
    if (tile < 0 || tile >= view.tiles.size())
        return;
    const QString address = view.tiles.at(tile).address;
    m_failed.remove(address);
    // Forgetting the fallback too makes the retry start from the tile's own address, with the
    // fallback available once more.
    m_usingFallback.remove(address);
    if (m_view)
        m_view->viewport()->update(m_view->visualRect(index));
}
