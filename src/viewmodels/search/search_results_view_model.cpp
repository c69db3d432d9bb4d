/*
 * Holds what a results page is showing, a keyword and a scope, as one value that is replaced
 * whole, so changing either part carries the other over from the current state.
 */
#include "viewmodels/search/search_results_view_model.h"

#include "api/search/search_repository.h"
#include "api/search/search_repository_providers.h"
#include "providers/provider_container.h"

SearchResultsViewModel::SearchResultsViewModel(
    std::shared_ptr<SearchRepository> repository, QString keyword, SearchScope scope)
        // The device's search: no account's.
    : ScreenStateHolder(SearchResultsState { keyword.trimmed(), scope }, {}, std::chrono::milliseconds(0))
    , m_repository(std::move(repository))
{
}

std::unique_ptr<SearchResultsViewModel> SearchResultsViewModel::create(
    ProviderContainer &container, QString keyword, SearchScope scope)
{
    return std::make_unique<SearchResultsViewModel>(container.read(searchRepositoryProvider), std::move(keyword), scope);
}

void SearchResultsViewModel::showActionError(const QString &)
{
}

bool SearchResultsViewModel::submit(const QString &text)
{
    const QString keyword = text.trimmed();
    // Tested after trimming, so "  " is refused like an empty text.
    if (keyword.isEmpty())
        return false;
    (void)m_repository->addHistory(keyword);
    // Comes after the history write, so if that throws the page keeps its old keyword.
    setState(SearchResultsState { keyword, state().scope });
    return true;
}

void SearchResultsViewModel::setScope(SearchScope scope)
{
    setState(SearchResultsState { state().keyword, scope });
}
