/*
 * Keeps one fractional page position and tells the attached view and then the listeners when it
 * moves. Animation steps, jumps and swipes from the view all go through setPosition(), which
 * clamps the value and drops it if nothing changed. Attaching clamps the stored position to the
 * view's pages; detaching ends a running animation.
 */
#include "components/common/nuvo_page_controller.h"

#include "components/common/nuvo_page_view.h"

#include <QEasingCurve>
#include <QVariantAnimation>

#include <algorithm>

NuvoPageController::NuvoPageController(int initialPage, QObject *parent)
    : QObject(parent)
    , m_initialPage(initialPage)
    , m_position(initialPage)
{
}

NuvoPageController::~NuvoPageController()
{
    stopAnimation();
}

std::optional<qreal> NuvoPageController::page() const
{
    if (!m_view)
        return std::nullopt;
    return m_position;
}

void NuvoPageController::animateToPage(int page, std::chrono::milliseconds duration)
{
    stopAnimation();
    const qreal target = clamp(page);
    // qFuzzyCompare() does not work against 0, which is the first page here, so both sides are
    // shifted by 1.
    if (!m_view || duration.count() <= 0 || qFuzzyCompare(target + 1, m_position + 1)) {
        setPosition(target);
        return;
    }
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(m_position);
    m_animation->setEndValue(target);
    m_animation->setDuration(int(duration.count()));
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { setPosition(value.toReal()); });
    m_animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void NuvoPageController::jumpToPage(int page)
{
    stopAnimation();
    setPosition(page);
}

void NuvoPageController::attach(NuvoPageView *view)
{
    m_view = view;
    m_position = clamp(m_position);
    // Only listeners are told here; the view lays itself out after attaching.
    Q_EMIT positionChanged(m_position);
}

void NuvoPageController::detach(NuvoPageView *view)
{
    if (m_view != view)
        return;
    stopAnimation();
    m_view = nullptr;
}

void NuvoPageController::setPosition(qreal page)
{
    const qreal clamped = clamp(page);
    if (clamped == m_position)
        return;
    m_position = clamped;
    if (m_view)
        m_view->positionChanged(m_position);
    Q_EMIT positionChanged(m_position);
}

void NuvoPageController::stopAnimation()
{
    if (QVariantAnimation *animation = m_animation) {
        // Stopping deletes it (DeleteWhenStopped); forget it first so nothing touches it again.
        m_animation = nullptr;
        animation->stop();
    }
}

qreal NuvoPageController::clamp(qreal page) const
{
    // Without pages there is no upper bound, so an initial page of 3 is kept until setPages()
    // attaches again; with two pages it then becomes 1.
    if (!m_view || m_view->count() == 0)
        return std::max<qreal>(0, page);
    return std::clamp<qreal>(page, 0, qreal(m_view->count() - 1));
}
