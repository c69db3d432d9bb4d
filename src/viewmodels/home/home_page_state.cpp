/*
 * Turns the live account's home state, its refresh status and the viewer's creator id into one
 * flat view for the page, and passes the page's actions on. A change of the session key swaps the
 * bound view model; a change of the other inputs, or of the model itself, rebuilds the whole view
 * from current values instead of patching it. Actions go to the model bound at that moment, and
 * their effect comes back through those same change signals. Follow writes also answer a bool,
 * which becomes a signal when it is false.
 */
#include "viewmodels/home/home_page_state.h"

#include "api/client/api_exception.h"
#include "api/companion/companion_status_providers.h"
#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "services/offline/primary_page_cache_providers.h"
#include "services/offline/refresh_primary_page.h"
#include "stores/companion/companion_providers.h"
#include "stores/navigation/primary_tab_refresh.h"
#include "stores/navigation/primary_tab_refresh_providers.h"
#include "viewmodels/home/home_view_model_providers.h"

#include <QPointer>

namespace {

// The companion entry's catalogue, recent orders and status read themselves again on the entry's stale change; the
// status is awaited beside the home content, whatever its outcome.
QCoro::Task<void> homeRereadCompanionStatus(ProviderContainer *providers)
{
    // Failures end here, so waiting on this task does not throw and a broken status cannot turn a
    // good content refresh into a failed one.
    try {
        StaleChange::publish(*providers->read(entityChangeBusProvider), kCompanionEntryKind);
        auto status = providers->future(companionStatusProvider);
        co_await std::move(status);
    } catch (...) {
    }
}

// The shared pointer is a parameter, so the coroutine holds the model until the refresh ends, even
// if the page has bound another by then.
QCoro::Task<void> homeRefreshContent(std::shared_ptr<HomeViewModel> model)
{
    if (!model)
        co_return;
    auto refresh = model->refresh(false);
    co_await std::move(refresh);
}

} // namespace

std::optional<HomeBanner> HomePageView::selectedBanner() const
{
    if (!state || state->content.banners.isEmpty())
        return std::nullopt;
    // The stored index is not checked when a banner is selected, and a refresh may bring a shorter
    // list. With 3 banners and index 4, last is 2 and the third banner is returned.
    const int last = int(state->content.banners.size()) - 1;
    return state->content.banners.at(std::clamp(state->selectedBannerIndex, 0, last));
}

QString HomePageView::hallOfFameLocation() const
{
    return AppRoutes::hallOfFamePath(selectedCategoryKey);
}

HomePageState::HomePageState(ProviderContainer &container)
    : ScreenStateHolder(
        HomePageView {}, [providers = &container] { return providers->read(sessionIdentityProvider); },
        std::chrono::milliseconds(0))
    , m_container(container)
{
    m_container.listen(this, homeSessionKeyProvider, [this](const HomeSessionKey &) { bindViewModel(); });
    m_container.listen(this, homeRefreshStatusProvider, [this](const HomeRefreshStatus &) { recompute(); });
    m_container.listen(this, homeViewerCreatorIdProvider, [this](const std::optional<qint64> &) { recompute(); });
    if (const std::shared_ptr<PrimaryTabRefresh> tabs = m_container.read(primaryTabRefreshProvider))
        connect(tabs.get(), &PrimaryTabRefresh::generationChanged, this, &HomePageState::tabRefreshRequested);
    bindViewModel();
}

HomePageState::~HomePageState() = default;

void HomePageState::bindViewModel()
{
    const HomeSessionKey key = m_container.read(homeSessionKeyProvider);
    // The same key with a model in hand needs nothing. Without a model the bind is tried again,
    // even for an unchanged key.
    if (m_viewModel && key == m_boundKey)
        return;
    // Without this the model of the previous account, if something else still holds it, would go
    // on triggering recomputes here.
    QObject::disconnect(m_viewModelConnection);
    m_boundKey = key;
    m_viewModel = m_container.read(homeViewModelProvider(key).notifier());
    if (m_viewModel)
        m_viewModelConnection = connect(m_viewModel.get(), &StateHolderBase::stateChanged, this, &HomePageState::recompute);
    // The connection reports later changes only, so the new model's present state is taken over
    // here; with no model this clears the old account's content.
    recompute();
}

std::shared_ptr<HomeViewModel> HomePageState::viewModel() const
{
    return m_viewModel;
}

bool HomePageState::isEmpty(const HomeContent &content)
{
    return content.banners.isEmpty() && content.categoryOperations.isEmpty() && content.featuredCreators.isEmpty()
        && content.newCreatorPosts.isEmpty();
}

QString HomePageState::errorTitleFor(const std::exception_ptr &error)
{
    // Rethrowing gives access to the type behind the pointer, which must not be null. Failures
    // that are no ApiException, and types without their own title, end at the general one below.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &exception) {
        switch (exception.type()) {
        case ApiExceptionType::connection:
            return QStringLiteral("网络似乎有些波动");
        case ApiExceptionType::timeout:
            return QStringLiteral("内容加载得有点慢");
        case ApiExceptionType::server:
            return QStringLiteral("首页暂时开了个小差");
        default:
            break;
        }
    } catch (...) {
    }
    return QStringLiteral("内容暂时没有加载出来");
}

HomePageView HomePageState::derive(HomeSessionKey key, const std::optional<HomeViewState> &state,
    std::exception_ptr error, HomeRefreshStatus status, std::optional<qint64> viewerCreatorId)
{
    HomePageView view;
    view.key = std::move(key);
    view.state = state;
    view.status = std::move(status);
    view.viewerCreatorId = viewerCreatorId;
    if (!state && error)
        view.errorTitle = errorTitleFor(error);
    if (state && !state->content.categories.isEmpty())
        view.categories = state->content.categories;
    else
        view.categories = { HomeCategory { QStringLiteral("recommend"), QStringLiteral("推荐") } };
    // The list has at least the fallback entry here, so last is 0 or more and the clamp is valid.
    // With 3 categories and index 5, the third one is selected.
    const int last = int(view.categories.size()) - 1;
    view.selectedCategory = std::clamp(state ? state->selectedCategoryIndex : 0, 0, last);
    view.selectedCategoryKey = view.categories.at(view.selectedCategory).key;
    view.locked = view.status.retainingPreviousCategory;
    view.showEmptyCard = state && !view.status.isRefreshing && !view.status.errorMessage && isEmpty(state->content);
    return view;
}

void HomePageState::recompute()
{
    std::optional<HomeViewState> state;
    std::exception_ptr error;
    // Neither value nor error means there is no outcome yet; both stay empty and the view has
    // neither content nor an error title.
    if (m_viewModel) {
        const AsyncValue<HomeViewState> &value = m_viewModel->state();
        if (value.hasValue())
            state = value.value();
        else if (value.hasError())
            error = value.error();
    }
    // The bound key goes in, not the live one, so key and content in a view belong together.
    setState(derive(m_boundKey, state, error, m_container.read(homeRefreshStatusProvider),
        m_container.read(homeViewerCreatorIdProvider)));
}

void HomePageState::tabRefreshRequested(int tab, qint64 generation, bool background)
{
    if (tab != kPrimaryTab || generation <= 0)
        return;
    fireAndForget(refresh(background));
}

QCoro::Task<void> HomePageState::refresh(bool background)
{
    if (background) {
        const std::shared_ptr<HomeViewModel> model = viewModel();
        if (!model)
            co_return;
        auto quiet = model->refresh(true);
        co_await std::move(quiet);
        co_return;
    }
    auto run
        = runAction([this](ScreenAction &action) -> QCoro::Task<void> { co_await action.wait(foregroundRefresh()); });
    co_await std::move(run);
}

void HomePageState::showActionError(const QString &message)
{
    m_container.read(homeRefreshStatusProvider.notifier())->fail(message);
}

QCoro::Task<void> HomePageState::foregroundRefresh()
{
    // Both start now and run side by side; the refresh ends when both have.
    auto companion = homeRereadCompanionStatus(&m_container);
    // The model is picked now, not when the action runs, so the refresh stays with the account
    // that asked for it.
    auto action = [model = viewModel()] { return homeRefreshContent(model); };
    auto content = refreshPrimaryPage<void>(m_container.read(offlineStatusSourceProvider), std::move(action));
    co_await std::move(content);
    co_await std::move(companion);
}

void HomePageState::selectCategory(int index)
{
    if (!state().hasContent() || !m_viewModel)
        return;
    fireAndForget(m_viewModel->selectCategory(index));
}

void HomePageState::selectBanner(int index)
{
    if (m_viewModel)
        m_viewModel->selectBanner(index);
}

void HomePageState::toggleCreatorFollow(qint64 creatorId)
{
    if (m_viewModel && !state().locked)
        reportFollow(m_viewModel->toggleCreatorFollow(creatorId));
}

void HomePageState::togglePostFollow(qint64 postId)
{
    if (m_viewModel && !state().locked)
        reportFollow(m_viewModel->togglePostFollow(postId));
}

void HomePageState::reportFollow(QCoro::Task<bool> writing)
{
    // The lambda captures nothing: pointer and task are parameters, which the coroutine frame
    // keeps, whereas captures would end with the lambda object when this function returns.
    auto reporting = [](QPointer<HomePageState> self, QCoro::Task<bool> task) -> QCoro::Task<void> {
        const bool written = co_await std::move(task);
        // True also stands for taps that wrote nothing, such as one on the viewer's own card, so
        // those stay silent.
        if (self && !written)
            Q_EMIT self->followFailed(kFollowFailedText);
    };
    fireAndForget(reporting(QPointer<HomePageState>(this), std::move(writing)));
}
