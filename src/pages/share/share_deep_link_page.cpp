/*
 * Opens a shared link by its token and gives way to the target's screen, or offers a retry. The
 * route's builder joins container services and navigation callbacks into a view model and hands
 * that to the page. The first show starts the resolution, a failure comes back through the state
 * subscription, and a retry enters the same startResolve().
 */
#include "pages/share/share_deep_link_page.h"

#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "constants/routes/route_state.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "utils/page_navigation.h"
#include "viewmodels/share/share_deep_link_view_model.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>

ShareDeepLinkPage::ShareDeepLinkPage(ShareDeepLinkViewModel *viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("share-deep-link-page"));
    // The page takes ownership through the Qt parent, so whoever passed the view model in must not
    // delete it.
    m_viewModel->setParent(this);
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = QStringLiteral("打开分享内容");
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, frameOptions);
    // m_back is looked up at each press, so setBackAction() may come after construction, as it
    // does in registerPages(). Without an action the press does nothing.
    frame->setBackAction([this] {
        if (m_back)
            m_back();
    });

    AsyncBody::Options options;
    options.filledRetry = true;
    m_body = frame->asyncBody(options);
    if (QPushButton *retry = m_body->messageView()->actionButton())
        retry->setObjectName(QStringLiteral("share-deep-link-retry"));
    // A retry keeps the failure shown until it fails again or the page is replaced.
    connect(m_body, &AsyncBody::retryRequested, this, [this] { startResolve(); });
    m_viewModel->subscribe(this, [this](const ShareDeepLinkState &state) {
        if (state.failed)
            m_body->showError(QStringLiteral("内容暂不可用"));
    });
}

bool ShareDeepLinkPage::showsFailure() const
{
    return m_body->status() == AsyncBody::Status::error;
}

void ShareDeepLinkPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again; the flag allows one automatic
    // resolution, and later ones come from the retry button.
    if (m_started)
        return;
    m_started = true;
    // After the first frame: the resolution may replace this page at once.
    const QPointer<ShareDeepLinkPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->startResolve();
    });
}

void ShareDeepLinkPage::startResolve()
{
    // Nobody awaits the result here: it arrives through the state subscription or the navigation
    // callbacks.
    fireAndForget(m_viewModel->resolve());
}

void ShareDeepLinkPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    // The factory and the callbacks it creates may outlive the navigation, so they hold a guarded
    // pointer and do nothing once it is gone.
    QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/s/:share_token"), [navigation, providers](const RouteState &state) -> QWidget * {
        auto deps = ShareDeepLinkViewModel::Dependencies::fromContainer(*providers);
        deps.pendingShareLink = providers->read(pendingShareLinkProvider);
        deps.go = [navigation](const QString &location) {
            if (navigation)
                navigation->go(location);
        };
        deps.replace = [navigation](const QString &location, const QVariant &extra) {
            if (navigation)
                navigation->replace(location, extra);
        };
        // A missing path parameter becomes an empty token; the page is built all the same.
        auto *viewModel = new ShareDeepLinkViewModel(state.pathParameter(QStringLiteral("share_token")).value_or(QString()), std::move(deps));
        auto *page = new ShareDeepLinkPage(viewModel);
        page->setBackAction([navigation, page] {
            // Pops only while this page is the current one, since otherwise another page would be
            // taken off. The raw page pointer holds because the page itself stores this action.
            if (navigation && navigation->isCurrent(page))
                navigation->pop();
        });
        return page;
    });
}
