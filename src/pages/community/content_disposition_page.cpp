/*
 * Shows one moderation case by mapping an async value to a loading, error or record view of the
 * scaffold. The view model delivers each value to render, and both the scaffold's retry and the
 * record's refresh request lead back to its refresh(). The record widget is kept as long as the
 * case is unchanged. A dispute request leaves through the page's navigation.
 */
#include "pages/community/content_disposition_page.h"

#include "api/community/moderation_case.h"
#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/community/content_disposition_body.h"
#include "components/community/content_disposition_view.h"
#include "constants/routes/route_state.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "utils/page_navigation.h"
#include "utils/route_navigator.h"
#include "viewmodels/community/author_disposition_view_model.h"


ContentDispositionPage::ContentDispositionPage(
    std::unique_ptr<AuthorDispositionViewModel> viewModel, PageNavigation *navigation, QWidget *parent)
    : ModerationRecordScaffold(QStringLiteral("内容处置结果"), QStringLiteral("content-disposition-error"), parent)
    , m_navigation(navigation)
    , m_viewModel(std::move(viewModel))
{
    setObjectName(QStringLiteral("content-disposition-page"));
    setNavigation(navigation);
    connect(this, &ModerationRecordScaffold::retryRequested, this, [this] { m_viewModel->refresh(); });
    m_viewModel->subscribe(this, [this](const AsyncValue<ModerationCase> &value) { render(value); });
}

ContentDispositionPage::~ContentDispositionPage() = default;

ContentDispositionBody *ContentDispositionPage::body() const
{
    return m_body;
}

QWidget *ContentDispositionPage::errorView() const
{
    return recordBody()->messageView();
}

QWidget *ContentDispositionPage::currentView() const
{
    return recordBody()->currentView();
}

// Loading is tested first because a value being refreshed can still carry the earlier case. A
// value with neither a case nor an error is treated as an error, so value() is read only when
// there is one.
void ContentDispositionPage::render(const AsyncValue<ModerationCase> &value)
{
    if (value.isLoading()) {
        // A refresh keeps the case on screen until the answer.
        showLoading(value.hasValue() && m_body);
        return;
    }
    if (value.hasError() || !value.hasValue()) {
        showError(QStringLiteral("暂时无法查看该处置记录"));
        return;
    }
    // An equal case keeps the existing widget and its connections. m_body is a QPointer, so it is
    // null if the widget has been destroyed meanwhile, and a new one is then built even for the
    // same case.
    if (m_body && m_body->moderationCase() == value.value()) {
        showRecord(m_body);
        return;
    }
    // The loading body drops the earlier case's body.
    auto *body = new ContentDispositionBody(value.value());
    m_body = body;
    showRecord(body);
    // Connected once for each new body; the branch above that reuses a body returns before this
    // point.
    connect(body, &ContentDispositionBody::refreshRequested, this, [this] { m_viewModel->refresh(); });
    // The navigator is looked up when the request arrives, and the request is dropped if the
    // navigation no longer exists.
    connect(body, &ContentDispositionBody::disputeRequested, this, [this](const QString &prefix) {
        if (m_navigation)
            fireAndForget(ContentDispositionView::openDispute(QPointer<RouteNavigator>(m_navigation->navigatorOf(this)), prefix));
    });
}

void ContentDispositionPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/mine/content-dispositions/:case_id"),
        [navigation, providers](const RouteState &state) -> QWidget * {
            const std::optional<qint64> caseId = state.integerId(QStringLiteral("case_id"));
            // Without an integer case id there is nothing to read, so no page is created.
            if (!caseId)
                return nullptr;
            return new ContentDispositionPage(std::make_unique<AuthorDispositionViewModel>(*providers, *caseId), navigation);
        });
}
