/*
 * Hosts the guide's pages in a page view and handles moving between them and ending the guide.
 * Taps on a canvas arrive as signals and lead to next() or finish(); the right arrow key also goes
 * through next(). The current index is not set when a move starts but when the page view reports
 * it, so it follows every way of changing the page.
 */
#include "pages/auth/intro_guide_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_page_controller.h"
#include "components/common/nuvo_page_view.h"
#include "components/common/nuvo_screen_frame.h"
#include "pages/auth/guide_background.h"
#include "pages/auth/guide_canvas.h"
#include "pages/auth/intro_guide_pages.h"
#include "pages/auth/intro_guide_style.h"
#include "providers/provider_container.h"
#include "stores/onboarding/intro_guide_providers.h"

#include <QKeyEvent>
#include <QVBoxLayout>

IntroGuidePage::IntroGuidePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("intro-guide"));
    setFocusPolicy(Qt::StrongFocus);
    // No bar; the guide's gradient is the body's own picture, drawn over the frame.
    auto *background = new GuideBackground;
    NuvoScreenFrame::on(this, NuvoScreenFrameOptions::noBar())->setBody(background);
    auto *inner = new QVBoxLayout(background);
    inner->setContentsMargins(0, 0, 0, 0);

    // The controller goes with the page.
    m_controller = new NuvoPageController(0, this);
    m_pageView = new NuvoPageView(background);
    m_pageView->setObjectName(QStringLiteral("intro-guide-page-view"));
    m_pageView->setController(m_controller);
    inner->addWidget(m_pageView);

    const QList<GuidePageData> &pages = GuidePageData::all();
    // A page may be built after setTextScale() was called, so it starts with the scale stored by
    // then. The captured list is the static one of GuidePageData::all(), so the reference outlives
    // this constructor.
    m_pageView->setPages(int(pages.size()), [this, &pages](int index) -> QWidget * {
        auto *canvas = new GuideCanvas(pages[index], index);
        canvas->setTextScale(m_textScale);
        connect(canvas, &GuideCanvas::skipRequested, this, &IntroGuidePage::finish);
        connect(canvas, &GuideCanvas::nextRequested, this, &IntroGuidePage::next);
        return canvas;
    });
    connect(m_pageView, &NuvoPageView::currentPageChanged, this, [this](int page) { m_currentPage = page; });
}

IntroGuidePage::~IntroGuidePage() = default;

GuideCanvas *IntroGuidePage::canvas(int index) const
{
    return qobject_cast<GuideCanvas *>(m_pageView->page(index));
}

void IntroGuidePage::setTextScale(qreal scale)
{
    // Stored for canvases still to be built; the loop updates those that exist, as canvas() gives
    // null for the rest.
    m_textScale = scale;
    for (int i = 0; i < kPageCount; ++i) {
        if (GuideCanvas *built = canvas(i))
            built->setTextScale(scale);
    }
}

void IntroGuidePage::next()
{
    if (m_currentPage < kPageCount - 1) {
        m_controller->animateToPage(m_currentPage + 1, IntroGuideStyle::standard().pageAnimation);
        return;
    }
    finish();
}

void IntroGuidePage::finish()
{
    // Repeated taps can lead here again; the flag is never reset, so complete() is started once at
    // most.
    if (m_finishing)
        return;
    m_finishing = true;
    const auto store = m_container.read(introGuideStoreProvider.notifier());
    // complete() ignores a failed write itself; the store outlives the page, so nothing is guarded here.
    fireAndForget(store->complete());
}

void IntroGuidePage::keyPressEvent(QKeyEvent *event)
{
    // Desktop users page with the arrow keys as well as by swiping.
    if (event->key() == Qt::Key_Right) {
        // Tested here because next() would finish the guide on the last page; there the key is
        // consumed without effect.
        if (m_currentPage < kPageCount - 1)
            next();
        return;
    }
    if (event->key() == Qt::Key_Left) {
        if (m_currentPage > 0)
            m_controller->animateToPage(m_currentPage - 1, IntroGuideStyle::standard().pageAnimation);
        return;
    }
    QWidget::keyPressEvent(event);
}
