/*
 * Shows a post's images as tiles with a status line, and tells its controller whether the block is
 * on screen. State flows one way: the controller publishes a view, render() matches the child
 * widgets to it, and heightForWidth() and layoutChildren() read the same view for the geometry.
 * Clicks go back to the controller as retries or album openings. Scrolling, resizing, moving,
 * showing, hiding and reparenting all end in checkVisibility(), either through a timer while
 * scrolling or through a single queued call.
 */
#include "components/post/post_media_grid.h"

#include "async/event_loop.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_toast.h"
#include "components/post/post_album.h"
#include "components/post/post_media_style.h"
#include "components/post/post_media_tile.h"
#include "constants/theme/nuvo_css.h"
#include "platform/images/image_loader.h"
#include "utils/clock_timer.h"
#include "viewmodels/post/post_media_grid_controller.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>

#include <cmath>

namespace {

// Makes a button that looks like plain text. It starts hidden because render() decides from the
// view which of the buttons is shown.
QPushButton *postGridTextButton(QWidget *parent, const QString &name)
{
    const PostMediaStyle &style = PostMediaStyle::standard();
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; background: "
                                         "transparent; %1 } QPushButton:disabled { color: %2; }")
                              .arg(style.statusText.styleSheet(), nuvoCssColor(style.statusDisabled)));
    button->hide();
    return button;
}

} // namespace

PostMediaGrid::PostMediaGrid(PostMediaSource media, PostMediaGridContent content, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("post-media-grid"));
    // The fixed vertical policy together with height-for-width makes a layout take the height from
    // heightForWidth() instead of stretching the block.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    // The callbacks below are handed to the controller and may run late, so they hold a guarded
    // pointer and do nothing once the grid is gone.
    const QPointer<PostMediaGrid> self(this);
    PostMediaGridEnvironment environment = media.gridEnvironment();
    environment.showAlbum = [self, media](PostAlbumArgs args) -> QCoro::Task<void> {
        if (!self)
            co_return;
        auto showing = PostAlbum::show(QPointer<QWidget>(self.data()), media, std::move(args), self->m_imageLoader);
        co_await std::move(showing);
    };
    environment.showToast = [self](const QString &message) {
        if (self)
            NuvoToast::show(self, message);
    };
    m_controller = std::make_unique<PostMediaGridController>(std::move(content), std::move(environment));

    m_visibilityTimer = media.createTimer();
    connect(m_visibilityTimer.get(), &ClockTimer::timeout, this, &PostMediaGrid::checkVisibility);

    m_status = postGridTextButton(this, QStringLiteral("post-media-status"));
    connect(m_status, &QPushButton::clicked, this, [this] { m_controller->retry(); });
    m_unavailable = postGridTextButton(this, QStringLiteral("post-media-unavailable"));
    m_unavailable->setText(PostMediaGridController::kUnavailableText);
    connect(m_unavailable, &QPushButton::clicked, this, [this] { m_controller->retryUnavailable(); });

    // render() uses both buttons, so they have to exist before the controller can deliver a view.
    m_controller->subscribe(this, [this](const PostMediaGridView &view) { render(view); });
    media.followLoader(
        this, [this](const std::shared_ptr<PostMediaLoader> &loader) { m_controller->setLoader(loader); });
    followScrollArea();
    queueVisibilityCheck();
}

// Defined here because the unique_ptr members need the complete controller and timer types, which
// the header only declares.
PostMediaGrid::~PostMediaGrid() = default;

void PostMediaGrid::setContent(PostMediaGridContent content)
{
    m_controller->setContent(std::move(content));
}

void PostMediaGrid::setImageLoader(ImageLoader *loader)
{
    // Remembered as well as passed on, so that tiles render() creates later get the same loader.
    m_imageLoader = loader;
    for (PostMediaTile *tile : std::as_const(m_tiles))
        tile->setLoader(loader);
}

void PostMediaGrid::render(const PostMediaGridView &view)
{
    const bool tilesShown = view.kind == PostMediaGridView::Kind::Tiles;
    const int wanted = tilesShown ? view.tileCount() : 0;
    // Tiles are added and removed only at the end. A surviving tile therefore keeps its position,
    // and the index captured by its click handler stays right.
    while (m_tiles.size() > wanted)
        delete m_tiles.takeLast();
    while (m_tiles.size() < wanted) {
        auto *tile = new PostMediaTile(this);
        if (m_imageLoader)
            tile->setLoader(m_imageLoader);
        const int index = int(m_tiles.size());
        connect(tile, &QAbstractButton::clicked, this, [this, index] {
            auto opening = m_controller->openAlbum(index);
            fireAndForget(std::move(opening));
        });
        tile->show();
        m_tiles.append(tile);
    }
    // A size may be reported long after this call, so the callback carries the address and epoch
    // it was made for, letting the controller tell which binding it belongs to.
    const quint64 epoch = m_controller->bindingEpoch();
    // The controller goes with the grid's members, before the base class deletes the child tiles,
    // so a tile's callback can outlive it and needs the guarded pointer.
    const QPointer<PostMediaGridController> controller(m_controller.get());
    for (int i = 0; i < wanted; ++i) {
        const PostMediaGridTile &tile = view.tiles.at(i);
        std::function<void(QSize)> sizeCallback;
        if (view.singleImageMode) {
            sizeCallback = [controller, address = tile.address, epoch](QSize size) {
                if (controller)
                    controller->reportNaturalSize(address, size, epoch);
            };
        }
        m_tiles.at(i)->setTile(tile, std::move(sizeCallback));
    }
    m_unavailable->setVisible(view.kind == PostMediaGridView::Kind::Unavailable);
    m_status->setVisible(tilesShown && view.statusText.has_value());
    if (view.statusText) {
        m_status->setText(*view.statusText);
        m_status->setEnabled(view.statusEnabled);
    }
    // The new view may need another height, so the layout has to ask again. The children are
    // placed at once as well, because no resize event comes when the size stays the same.
    updateGeometry();
    layoutChildren();
    queueVisibilityCheck();
}

int PostMediaGrid::heightForWidth(int width) const
{
    const PostMediaGridView &view = m_controller->state();
    const PostMediaStyle &style = PostMediaStyle::standard();
    if (view.kind == PostMediaGridView::Kind::Unavailable)
        return m_unavailable->sizeHint().height();
    if (view.kind == PostMediaGridView::Kind::Nothing)
        return 0;
    int height = int(std::ceil(view.tileAreaHeight(width)));
    if (view.statusText)
        height += (view.tileCount() > 0 ? style.statusGap : 0) + m_status->sizeHint().height();
    return height;
}

// WA_Resized tells a width that was really set from the default one a new widget reports.
QSize PostMediaGrid::sizeHint() const
{
    // A layout caps a fixed-height widget at its hinted height, so the hint must be the height at the width the
    // block has now; before the first layout the parent's width is the best guess.
    const int width = this->width() > 0 && testAttribute(Qt::WA_Resized) ? this->width()
        : parentWidget()                                                  ? parentWidget()->width()
                                                                          : 360;
    return { width, heightForWidth(width) };
}

QSize PostMediaGrid::minimumSizeHint() const
{
    // Lets a layout narrow the block as far as it likes; the fixed vertical policy still takes the
    // height from the size hint.
    return { 0, 0 };
}

void PostMediaGrid::layoutChildren()
{
    const PostMediaGridView &view = m_controller->state();
    const QList<QRectF> rects = view.tileRects(width());
    // Runs up to the shorter of the two lists. Each rectangle is widened to whole pixels, so one
    // spanning 10.4 to 20.2 covers 10 to 21.
    for (qsizetype i = 0; i < m_tiles.size() && i < rects.size(); ++i)
        m_tiles.at(i)->setGeometry(rects.at(i).toAlignedRect());
    const int areaBottom = int(std::ceil(view.tileAreaHeight(width())));
    const int top = m_tiles.isEmpty() ? 0 : areaBottom + PostMediaStyle::standard().statusGap;
    m_status->setGeometry(0, top, width(), m_status->sizeHint().height());
    m_unavailable->setGeometry(0, 0, width(), m_unavailable->sizeHint().height());
}

// Finds the nearest enclosing scroll area and listens to both of its bars. When the area is
// unchanged the connections stay; otherwise the old ones are cut first, so an area the block has
// left no longer triggers checks.
void PostMediaGrid::followScrollArea()
{
    QAbstractScrollArea *area = nullptr;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *scroll = qobject_cast<QAbstractScrollArea *>(w)) {
            area = scroll;
            break;
        }
    }
    if (area == m_scrollArea)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_scrollConnections))
        disconnect(connection);
    m_scrollConnections.clear();
    m_scrollArea = area;
    if (area) {
        for (QScrollBar *bar : { area->verticalScrollBar(), area->horizontalScrollBar() })
            m_scrollConnections.append(connect(bar, &QScrollBar::valueChanged, this, &PostMediaGrid::scrolled));
    }
}

// Starts the timer only when it is idle. Restarting it on each step would put the check off for as
// long as scrolling goes on; this way steps at 0, 20 and 40 ms share one check at about 50 ms.
void PostMediaGrid::scrolled()
{
    if (!m_visibilityTimer->isActive())
        m_visibilityTimer->start(
            std::chrono::duration_cast<std::chrono::milliseconds>(PostMediaStyle::standard().visibilityInterval), true);
}

// Merges requests: a resize, a move and a show handled before the loop gets to the call cause one
// check, which then sees the final geometry.
void PostMediaGrid::queueVisibilityCheck()
{
    if (m_checkQueued)
        return;
    m_checkQueued = true;
    postToLoop(this, [this] {
        // Cleared before the check, so a request made while it runs queues another one instead of
        // being lost.
        m_checkQueued = false;
        checkVisibility();
    });
}

void PostMediaGrid::checkVisibility()
{
    // isVisible() is also false when an ancestor is hidden. An empty block has nothing to show and
    // counts as off screen too.
    if (!isVisible() || width() <= 0 || height() <= 0) {
        m_controller->setOnScreen(false);
        return;
    }
    // Stays null when there is neither a viewport nor a screen; a null rectangle intersects
    // nothing, so the block then counts as off screen.
    QRect reference;
    if (m_scrollArea && m_scrollArea->viewport()) {
        QWidget *viewport = m_scrollArea->viewport();
        // Both rectangles are in global coordinates, so the widgets nested between the block and
        // the viewport do not matter. The viewport is used because the scroll area itself also
        // includes its bars.
        reference = QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    } else if (const QScreen *screen = this->screen()) {
        reference = screen->geometry();
    }
    const QRect own(mapToGlobal(QPoint(0, 0)), size());
    // Edges that only touch do not count.
    m_controller->setOnScreen(own.intersects(reference));
}

bool PostMediaGrid::event(QEvent *event)
{
    // A new parent can mean another scroll area, or none, so the connections are renewed before
    // the check is queued.
    if (event->type() == QEvent::ParentChange) {
        followScrollArea();
        queueVisibilityCheck();
    }
    return QWidget::event(event);
}

void PostMediaGrid::resizeEvent(QResizeEvent *event)
{
    layoutChildren();
    queueVisibilityCheck();
    // The height follows the width: the enclosing layout keeps the hint it read at the old width (and with it the
    // height limit of a fixed-height widget) until told, which in a wider window cut the tiles and left gaps.
    if (event->size().width() != event->oldSize().width())
        updateGeometry();
}

void PostMediaGrid::showEvent(QShowEvent *)
{
    // Qt sends ParentChange only to the widget that was moved. If an ancestor was put into another
    // scroll area, this is where the block notices.
    followScrollArea();
    queueVisibilityCheck();
}

void PostMediaGrid::hideEvent(QHideEvent *)
{
    // The queued check finds the block hidden and reports it as off screen, unless it has been
    // shown again by then.
    queueVisibilityCheck();
}

void PostMediaGrid::moveEvent(QMoveEvent *)
{
    queueVisibilityCheck();
}
