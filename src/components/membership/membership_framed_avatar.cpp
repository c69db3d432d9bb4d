/*
 * Keeps a framed avatar's parts lined up: the child in the avatar's square, the frame image around
 * it and the overlay on top. All positioning happens in place(), which recomputes everything from
 * the size, the frame id and the overlay's first geometry, so it can run any number of times
 * without drift. It runs at construction, on a new frame id and whenever the event filter sees the
 * avatar move, resize, show, hide, restack or change parent.
 */
#include "components/membership/membership_framed_avatar.h"

#include "components/membership/membership_frame_image.h"

#include <QEvent>

#include <cmath>

MembershipFramedAvatar::MembershipFramedAvatar(
    int size, QWidget *child, QWidget *overlay, QString frameKey, bool reserveFrameSpace, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_reserveFrameSpace(reserveFrameSpace)
    , m_child(child)
    , m_overlay(overlay)
{
    if (child)
        child->setParent(this);
    m_frame = new MembershipFrameImage(satelliteHost());
    m_frame->setObjectName(frameKey);
    m_frame->hide();
    if (overlay) {
        // Kept before any move, since place() overwrites the overlay's geometry and offsets this
        // first one each time.
        m_overlayRect = overlay->geometry();
        overlay->setParent(satelliteHost());
    }
    installEventFilter(this);
    place();
}

// The pointers are QPointers, so satellites the parent has already deleted read as null and are
// not deleted twice.
MembershipFramedAvatar::~MembershipFramedAvatar()
{
    // Beside the avatar, frame and overlay belong to the parent: they leave with the avatar.
    if (m_frame && m_frame->parent() != this)
        delete m_frame;
    if (m_overlay && m_overlay->parent() != this)
        delete m_overlay;
}

MembershipFrameImage *MembershipFramedAvatar::frameImage() const
{
    return m_frame;
}

QWidget *MembershipFramedAvatar::satelliteHost() const
{
    // Without a parent there is nobody beside it to host them, so the avatar does until
    // ParentChange runs place() again.
    if (m_reserveFrameSpace || !parentWidget())
        return const_cast<MembershipFramedAvatar *>(this);
    return parentWidget();
}

void MembershipFramedAvatar::setFrameId(const std::optional<QString> &frameId)
{
    if (frameId == m_frameId)
        return;
    m_frameId = frameId;
    m_frame->setFrameId(frameId);
    place();
}

bool MembershipFramedAvatar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        switch (event->type()) {
        // Satellites in the parent do not follow the avatar by themselves.
        case QEvent::ParentChange:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange: // raised over its siblings: frame and overlay go on top again
            place();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MembershipFramedAvatar::place()
{
    m_geometry = MembershipFrameGeometry::of(m_frameId, m_size);
    m_space = QMargins();
    if (m_geometry && m_reserveFrameSpace) {
        const QRectF frame = m_geometry->frame;
        // Rounded up so no fraction is cut off: for size 100 and a frame from -10.5 to 110.5, each
        // margin is 11 and the view 122 wide.
        m_space = QMargins(std::ceil(std::max(0.0, -frame.left())), std::ceil(std::max(0.0, -frame.top())),
            std::ceil(std::max(0.0, frame.right() - m_size)), std::ceil(std::max(0.0, frame.bottom() - m_size)));
    }
    // This can send a Resize that re-enters place(); the inner run asks for the same size, so it
    // stops there.
    setFixedSize(m_size + m_space.left() + m_space.right(), m_size + m_space.top() + m_space.bottom());
    if (m_child)
        m_child->setGeometry(m_space.left(), m_space.top(), m_size, m_size);

    QWidget *host = satelliteHost();
    // Where the avatar's square starts in the host of frame and overlay.
    const QPoint origin = host == this ? QPoint(m_space.left(), m_space.top()) : pos();
    // isVisibleTo ignores whether the host itself is shown, so satellites hide with the avatar but
    // not for a host not yet visible.
    const bool shown = host == this || isVisibleTo(host);
    // setParent hides the widget, so setVisible has to come after it.
    if (m_frame->parentWidget() != host)
        m_frame->setParent(host);
    if (m_geometry) {
        const QRectF frame = m_geometry->frame.translated(origin);
        m_frame->setGeometry(frame.toAlignedRect());
        m_frame->setVisible(shown);
        m_frame->raise();
    } else {
        m_frame->hide();
    }
    if (m_overlay) {
        if (m_overlay->parentWidget() != host)
            m_overlay->setParent(host);
        m_overlay->setGeometry(m_overlayRect.translated(origin));
        m_overlay->setVisible(shown);
        // Raised after the frame, which leaves the overlay above it.
        m_overlay->raise();
    }
}
