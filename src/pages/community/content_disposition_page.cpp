#include "pages/community/content_disposition_page.h"

#include "api/community/moderation_case.h"
#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/community/content_disposition_body.h"
#include "components/community/content_disposition_view.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/navigation/route_state.h"
#include "utils/route_navigator.h"
#include "viewmodels/community/author_disposition_view_model.h"

#include <QVBoxLayout>

ContentDispositionPage::ContentDispositionPage(
    ProviderContainer &container, qint64 caseId, QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_router(router)
    , m_viewModel(std::make_unique<AuthorDispositionViewModel>(container, caseId))
{
    setObjectName(QStringLiteral("content-disposition-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new NuvoSecondaryAppBar(QStringLiteral("内容处置结果"));
    bar->setLeadingTooltip(QStringLiteral("返回"));
    connect(bar, &NuvoSecondaryAppBar::leadingPressed, this, [this] {
        if (m_router && m_router->currentPage() == this)
            m_router->pop();
    });
    layout->addWidget(bar);

    AsyncBody::Options options;
    options.retryLabel = QStringLiteral("重试");
    m_view = new AsyncBody(options);
    m_view->messageView()->setObjectName(QStringLiteral("content-disposition-error"));
    connect(m_view, &AsyncBody::retryRequested, this, [this] { m_viewModel->refresh(); });
    layout->addWidget(m_view, 1);

    m_viewModel->subscribe(this, [this](const AsyncValue<ModerationCase> &value) { render(value); });
}

ContentDispositionPage::~ContentDispositionPage() = default;

ContentDispositionBody *ContentDispositionPage::body() const
{
    return m_body;
}

QWidget *ContentDispositionPage::errorView() const
{
    return m_view->messageView();
}

QWidget *ContentDispositionPage::currentView() const
{
    return m_view->currentView();
}

void ContentDispositionPage::render(const AsyncValue<ModerationCase> &value)
{
    if (value.isLoading() && !(value.hasValue() && m_body)) {
        m_view->showLoading();
        return;
    }
    if (value.isLoading())
        return; // a refresh keeps the case on screen until the answer
    if (value.hasError() || !value.hasValue()) {
        m_view->showError(QStringLiteral("暂时无法查看该处置记录"));
        return;
    }
    if (m_body && m_body->moderationCase() == value.value()) {
        m_view->showContent(m_body);
        return;
    }
    // The loading body drops the earlier case's body.
    auto *body = new ContentDispositionBody(value.value());
    m_body = body;
    m_view->showContent(body);
    connect(body, &ContentDispositionBody::refreshRequested, this, [this] { m_viewModel->refresh(); });
    connect(body, &ContentDispositionBody::disputeRequested, this, [this](const QString &prefix) {
        if (m_router)
            fireAndForget(ContentDispositionView::openDispute(QPointer<RouteNavigator>(m_router->navigatorOf(this)), prefix));
    });
}

void ContentDispositionPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/mine/content-dispositions/:case_id"),
        [owner, providers](const RouteState &state) -> QWidget * {
            const std::optional<qint64> caseId = state.integerId(QStringLiteral("case_id"));
            if (!caseId)
                return nullptr;
            return new ContentDispositionPage(*providers, *caseId, owner);
        });
}
