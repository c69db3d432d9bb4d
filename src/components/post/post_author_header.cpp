/*
 * Lays out an avatar, a name block and an optional trailing view by hand, without a QLayout.
 * relayout() places all three from the current size and runs after a resize, a new name, a new
 * trailing view or a layout request from a child. The height is fixed from sizeHint(), which the
 * constructor and setTrailing() apply. Clicks and keys are caught by an event filter on the avatar
 * area and the name block, and both lead to the one tapped() signal.
 */
#include "components/post/post_author_header.h"

#include "components/common/nuvo_network_image.h"
#include "components/post/post_author_name_block.h"
#include "components/post/post_author_style.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace {

NuvoNetworkImageOptions postAuthorAvatarOptions()
{
    const PostAuthorStyle &style = PostAuthorStyle::standard();
    NuvoNetworkImageOptions options;
    options.fit = NuvoBoxFit::Cover;
    options.cacheWidth = style.avatarDecodeSize;
    options.cacheHeight = style.avatarDecodeSize;
    options.maxDiskWidth = style.avatarDiskMaxSize;
    options.maxDiskHeight = style.avatarDiskMaxSize;
    return options;
}

// The centre is taken from a QRectF, as QRect::center() rounds to whole pixels. In an area 48 wide
// the centre is 24, 24 and the radius 24: the point 24, 2 is 22 away and inside, while 5, 5 is
// about 26.9 away and outside, so the corners of the square do not react.
bool postAuthorInsideCircle(const QWidget *area, const QPoint &point)
{
    const QPointF centre = QRectF(area->rect()).center();
    const qreal radius = area->width() / 2.0;
    return std::hypot(point.x() - centre.x(), point.y() - centre.y()) <= radius;
}

} // namespace

PostAuthorHeader::PostAuthorHeader(QWidget *parent)
    : QWidget(parent)
{
    const PostAuthorStyle &style = PostAuthorStyle::standard();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_avatarArea = new QWidget(this);
    m_avatarArea->setFixedSize(style.avatarTapSize, style.avatarTapSize);
    m_avatarArea->installEventFilter(this);
    m_avatar = new NuvoNetworkImage(postAuthorAvatarOptions(), m_avatarArea);
    m_avatar->setFixedSize(style.avatarSize, style.avatarSize);
    m_avatar->setMask(QRegion(0, 0, style.avatarSize, style.avatarSize, QRegion::Ellipse));
    // Clicks pass through the picture to the area around it, where the event filter tests them
    // against the larger tap circle. Without this the picture would receive them itself.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Centres the picture in the tap area: 48 and 40 would leave 4 on each side.
    const int inset = (style.avatarTapSize - style.avatarSize) / 2;
    m_avatar->move(inset, inset);

    m_nameBlock = new PostAuthorNameBlock(this);
    m_nameBlock->installEventFilter(this);
    setFixedHeight(sizeHint().height());
}

void PostAuthorHeader::setName(const QString &name)
{
    m_nameBlock->setName(name);
    relayout();
}

QString PostAuthorHeader::name() const
{
    return m_nameBlock->name();
}

void PostAuthorHeader::setAvatarUrl(const QString &url)
{
    m_avatar->setUrl(url);
}

void PostAuthorHeader::setSubtitle(const QString &subtitle)
{
    m_nameBlock->setSubtitle(subtitle);
}

QString PostAuthorHeader::subtitle() const
{
    return m_nameBlock->subtitle();
}

void PostAuthorHeader::setVerified(bool verified)
{
    m_nameBlock->setVerified(verified);
}

bool PostAuthorHeader::isVerified() const
{
    return m_nameBlock->isVerified();
}

void PostAuthorHeader::setAvatarPlaceholder(QWidget *placeholder)
{
    m_avatar->setPlaceholder(placeholder);
}

void PostAuthorHeader::setTrailing(QWidget *trailing)
{
    // Without this check, setting the same view again would delete it and then go on using it.
    if (m_trailing == trailing)
        return;
    // m_trailing is a QPointer, so a view already deleted elsewhere reads as null here and the
    // delete does nothing.
    delete m_trailing;
    m_trailing = trailing;
    if (trailing) {
        trailing->setParent(this);
        // setParent() hides a widget, so it has to be shown again.
        trailing->show();
    }
    // The height comes first, since relayout() centres everything in it. The explicit relayout()
    // is still needed, because an unchanged height brings no resize event.
    setFixedHeight(sizeHint().height());
    relayout();
}

void PostAuthorHeader::setTappable(bool tappable)
{
    m_tappable = tappable;
    const Qt::CursorShape shape = tappable ? Qt::PointingHandCursor : Qt::ArrowCursor;
    m_avatarArea->setCursor(shape);
    m_nameBlock->setCursor(shape);
    // The avatar area takes part in the Tab order only while a key press on it can do something.
    m_avatarArea->setFocusPolicy(tappable ? Qt::TabFocus : Qt::NoFocus);
}

void PostAuthorHeader::setAvatarKey(const QString &key)
{
    m_avatarArea->setObjectName(key);
}

void PostAuthorHeader::setNameKey(const QString &key)
{
    m_nameBlock->setObjectName(key);
}

QWidget *PostAuthorHeader::nameBlock() const
{
    return m_nameBlock;
}

QSize PostAuthorHeader::sizeHint() const
{
    const PostAuthorStyle &style = PostAuthorStyle::standard();
    // The row is as tall as its tallest part, while the widths and gaps add up. The width is a
    // wish only: relayout() cuts the trailing view and the name to the real width.
    int height = std::max(style.avatarTapSize, m_nameBlock->sizeHint().height());
    int width = style.avatarTapSize + style.avatarNameGap + m_nameBlock->sizeHint().width();
    if (m_trailing) {
        height = std::max(height, m_trailing->sizeHint().height());
        width += style.trailingGap + m_trailing->sizeHint().width();
    }
    return { width, height };
}

QSize PostAuthorHeader::minimumSizeHint() const
{
    // The width may shrink to the avatar alone, as the name can be cut down to nothing; the height
    // may not shrink.
    return { PostAuthorStyle::standard().avatarTapSize, sizeHint().height() };
}

void PostAuthorHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool PostAuthorHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_avatarArea && watched != m_nameBlock)
        return QWidget::eventFilter(watched, event);
    // The click counts on release, and only if the pointer is still inside, so dragging off before
    // letting go cancels it. The avatar is tested as a circle, the name block as its whole
    // rectangle.
    if (event->type() == QEvent::MouseButtonRelease && m_tappable) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const bool inside = watched == m_avatarArea
            ? postAuthorInsideCircle(m_avatarArea, mouse->position().toPoint())
            : m_nameBlock->rect().contains(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && inside) {
            Q_EMIT tapped();
            return true;
        }
    }
    // The keyboard reaches the author through the focusable avatar.
    if (event->type() == QEvent::KeyPress && m_tappable && watched == m_avatarArea) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            Q_EMIT tapped();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool PostAuthorHeader::event(QEvent *event)
{
    // A trailing view that changes its text changes the room left for the name.
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

void PostAuthorHeader::relayout()
{
    const PostAuthorStyle &style = PostAuthorStyle::standard();
    const int rowHeight = height();
    m_avatarArea->move(0, (rowHeight - style.avatarTapSize) / 2);
    const int nameLeft = style.avatarTapSize + style.avatarNameGap;
    int nameRight = width();
    if (m_trailing && !m_trailing->isHidden()) {
        const QSize hint = m_trailing->sizeHint();
        // The trailing view gets its wished width up to a share of the row: in a row 301 wide with
        // a share of 0.4 the limit is 120, so a wish of 150 becomes 120 and one of 80 stays 80.
        // The name ends one gap before it.
        const int trailingWidth = std::min(hint.width(), int(std::floor(width() * style.trailingMaxShare)));
        const int trailingHeight = std::min(hint.height(), rowHeight);
        m_trailing->setGeometry(
            width() - trailingWidth, (rowHeight - trailingHeight) / 2, trailingWidth, trailingHeight);
        nameRight = width() - trailingWidth - style.trailingGap;
    }
    const int nameHeight = m_nameBlock->sizeHint().height();
    // In a very narrow row nameRight can lie left of nameLeft; the lower bound of 0 keeps the
    // width from going negative.
    m_nameBlock->setGeometry(nameLeft, (rowHeight - nameHeight) / 2, std::max(0, nameRight - nameLeft), nameHeight);
}
