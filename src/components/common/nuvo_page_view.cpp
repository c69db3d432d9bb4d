/*
 * Lays pages out side by side from a fractional position held by the controller, or from the
 * current page when there is none. Wheel events push the position into the controller, which calls
 * back positionChanged() and so relayout(); relayout() builds, places and hides pages and reports
 * a new current page. Once scrolling pauses, the settle timer animates to the nearest whole page.
 */
#include "components/common/nuvo_page_view.h"

#include "components/common/nuvo_page_controller.h"
#include "components/common/nuvo_tab_style.h"

#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A pause this long in horizontal scrolling ends the gesture, and the view settles on the nearest page.
constexpr int kSettleDelayMs = 150;

} // namespace

NuvoPageView::NuvoPageView(QWidget *parent)
    : QWidget(parent)
{
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleDelayMs);
    connect(m_settle, &QTimer::timeout, this, [this] {
        if (m_controller && m_controller->page())
            m_controller->animateToPage(int(std::lround(*m_controller->page())), NuvoTabStyle::standard().pageDuration);
    });
}

NuvoPageView::~NuvoPageView()
{
    if (m_controller)
        m_controller->detach(this);
}

void NuvoPageView::setController(NuvoPageController *controller)
{
    if (controller == m_controller)
        return;
    if (m_controller) {
        m_controller->detach(this);
        disconnect(m_controller, nullptr, this, nullptr);
    }
    m_controller = controller;
    if (!controller)
        return;
    controller->attach(this);
    // Set before relayout(), so with pages present, taking over a controller does not itself count
    // as a page change.
    m_currentPage = int(std::lround(controller->page().value_or(controller->initialPage())));
    relayout();
}

NuvoPageController *NuvoPageView::controller() const
{
    return m_controller;
}

void NuvoPageView::setPages(int count, PageBuilder builder)
{
    for (const QPointer<QWidget> &page : std::as_const(m_pages))
        delete page.data();
    m_pages.clear();
    m_count = std::max(0, count);
    m_builder = std::move(builder);
    m_pages.resize(m_count);
    // Attaching again clamps the position to the new count, which must already be set.
    if (m_controller)
        m_controller->attach(this);
    relayout();
}

QWidget *NuvoPageView::page(int index) const
{
    if (index < 0 || index >= m_pages.size())
        return nullptr;
    return m_pages.at(index);
}

void NuvoPageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void NuvoPageView::wheelEvent(QWheelEvent *event)
{
    // Only horizontal scrolling (touchpads, tilt wheels) swipes; vertical wheels belong to the pages.
    const QPoint pixels = event->pixelDelta();
    // Without pixel deltas, one wheel notch (120) moves a quarter page: at width 800 dx is 200,
    // and the position changes by 0.25.
    const qreal dx = pixels.isNull() ? event->angleDelta().x() / 120.0 * width() / 4 : pixels.x();
    if (!m_userScrollable || !m_controller || !m_controller->page() || dx == 0 || width() <= 0) {
        event->ignore();
        return;
    }
    // A running animation would overwrite the swiped position with its next step.
    m_controller->stopAnimation();
    m_controller->setPosition(*m_controller->page() - dx / width());
    // Restarts the countdown on every scroll event, so it runs out only after a pause.
    m_settle->start();
    event->accept();
}

void NuvoPageView::positionChanged(qreal)
{
    relayout();
}

void NuvoPageView::relayout()
{
    const qreal position = m_controller && m_controller->page() ? *m_controller->page() : m_currentPage;
    const int w = width();
    for (int i = 0; i < m_count; ++i) {
        // At position 1.3 and width 400, page 1 sits at -120 and page 2 at 280; page 0 is more
        // than one page away and stays hidden.
        const qreal offset = (qreal(i) - position) * w;
        const bool inView = std::abs(qreal(i) - position) < 1;
        // An empty slot in view is tried again on each layout, so a builder that returned null, or
        // a page deleted elsewhere, gets another chance.
        if (inView && !m_pages.at(i) && m_builder) {
            QWidget *built = m_builder(i);
            if (built) {
                built->setParent(this);
                m_pages[i] = built;
            }
        }
        QWidget *page = m_pages.at(i);
        if (!page)
            continue;
        page->setGeometry(int(std::lround(offset)), 0, w, height());
        page->setVisible(inView);
    }
    const int current = m_count == 0 ? 0 : std::clamp(int(std::lround(position)), 0, m_count - 1);
    if (current != m_currentPage) {
        m_currentPage = current;
        Q_EMIT currentPageChanged(current);
    }
}
