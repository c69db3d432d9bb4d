#include "pages/community/content_disposition_page.h"

#include "api/community/community_moderation_providers.h"
#include "api/community/moderation_case.h"
#include "async/fire_and_forget.h"
#include "components/common/async_body_notice.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_spinner.h"
#include "components/community/content_disposition_body.h"
#include "components/community/content_disposition_view.h"
#include "components/community/moderation_view_style.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/navigation/route_state.h"
#include "utils/route_navigator.h"

#include <QStackedLayout>
#include <QVBoxLayout>

ContentDispositionPage::ContentDispositionPage(
    ProviderContainer &container, qint64 caseId, QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_caseId(caseId)
    , m_router(router)
{
    setObjectName(QStringLiteral("content-disposition-page"));
    const ModerationViewStyle &s = ModerationViewStyle::standard();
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

    auto *holder = new QWidget;
    m_stack = new QStackedLayout(holder);
    m_loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new NuvoSpinner(s.spinnerSize, s.spinnerStroke, s.accent), 0, Qt::AlignCenter);
    auto *notice = new AsyncBodyNotice(false);
    notice->setMessage(QStringLiteral("暂时无法查看该处置记录"), QStringLiteral("重试"));
    connect(notice, &AsyncBodyNotice::actionTriggered, this, &ContentDispositionPage::reload);
    m_error = notice;
    m_error->setObjectName(QStringLiteral("content-disposition-error"));
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_error);
    layout->addWidget(holder, 1);

    container.listen(
        this, authorDispositionProvider(caseId),
        [this](const AsyncValue<ModerationCase> &value) { render(value); }, true);
}

ContentDispositionPage::~ContentDispositionPage() = default;

ContentDispositionBody *ContentDispositionPage::body() const
{
    return m_body;
}

QWidget *ContentDispositionPage::currentView() const
{
    return m_stack->currentWidget();
}

void ContentDispositionPage::reload()
{
    m_container.invalidate(authorDispositionProvider(m_caseId));
}

void ContentDispositionPage::render(const AsyncValue<ModerationCase> &value)
{
    if (value.isLoading() && !(value.hasValue() && m_body)) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    if (value.isLoading())
        return; // a refresh keeps the case on screen until the answer
    if (value.hasError() || !value.hasValue()) {
        m_stack->setCurrentWidget(m_error);
        return;
    }
    if (m_body && m_body->moderationCase() == value.value()) {
        m_stack->setCurrentWidget(m_body);
        return;
    }
    if (m_body)
        m_body->deleteLater();
    auto *body = new ContentDispositionBody(value.value());
    m_body = body;
    m_stack->addWidget(body);
    m_stack->setCurrentWidget(body);
    connect(body, &ContentDispositionBody::refreshRequested, this, &ContentDispositionPage::reload);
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
