/*
 * Keeps a search page's data in one async value: a load fills it, and later edits replace it with
 * a changed copy. Edits of the history go to the repository first and take the list it returns, so
 * the state follows the store. Until there is a value, edits do nothing, in the state and in the
 * store alike.
 */
#include "viewmodels/search/search_view_model.h"

#include "api/search/search_repository.h"
#include "api/search/search_repository_providers.h"
#include "async/fire_and_forget.h"
#include "providers/ref.h"

SearchViewModel::SearchViewModel(std::shared_ptr<SearchRepository> repository)
    // The device's search: no account's.
    : ScreenStateHolder(ScreenActionSetup { {}, std::chrono::milliseconds(0), {} })
    , m_repository(std::move(repository))
{
}

void SearchViewModel::showActionError(const QString &)
{
}

QCoro::Task<void> SearchViewModel::build()
{
    const std::shared_ptr<SearchRepository> repository = m_repository;
    // The repository is a parameter because the coroutine's frame keeps its own copy of it; a
    // capture would live in the lambda object instead.
    auto loading = [](std::shared_ptr<SearchRepository> source) -> QCoro::Task<SearchViewState> {
        auto fetching = source->fetchHotKeywords();
        SearchViewState state;
        state.hotKeywords = co_await std::move(fetching);
        // Read after the wait, so it includes keywords recorded while the fetch ran.
        state.history = source->loadHistory();
        co_return state;
    };
    (void)co_await load(loading(repository));
}

void SearchViewModel::change(const std::function<void(SearchViewState &)> &edit)
{
    const std::optional<SearchViewState> &held = state().maybeValue();
    if (!held)
        return;
    SearchViewState next = *held;
    edit(next);
    setState(AsyncValue<SearchViewState>::data(std::move(next)));
}

void SearchViewModel::updateQuery(const QString &text)
{
    change([&text](SearchViewState &state) { state.query = text; });
}

bool SearchViewModel::submit(const QString &keyword)
{
    const QString trimmed = keyword.trimmed();
    if (trimmed.isEmpty() || !state().maybeValue())
        return false;
    // " cat " is recorded as "cat"; if the write throws, query and history stay as they were.
    const QStringList history = m_repository->addHistory(trimmed);
    change([&](SearchViewState &state) {
        state.query = trimmed;
        state.history = history;
    });
    return true;
}

void SearchViewModel::removeHistory(const QString &keyword)
{
    if (!state().maybeValue())
        return;
    const QStringList history = m_repository->removeHistory(keyword);
    change([&history](SearchViewState &state) { state.history = history; });
}

void SearchViewModel::clearHistory()
{
    if (!state().maybeValue())
        return;
    const QStringList history = m_repository->clearHistory();
    change([&history](SearchViewState &state) { state.history = history; });
}

const NotifierProvider<SearchViewModel> searchViewModelProvider("searchViewModelProvider", [](Ref &ref) {
    // The load below is not waited for, so the holder can be handed out before the hot keywords
    // arrive.
    auto viewModel = std::make_shared<SearchViewModel>(ref.watch(searchRepositoryProvider));
    fireAndForget(viewModel->build());
    return viewModel;
});
