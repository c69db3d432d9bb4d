#include "viewmodels/search/search_results_view_model.h"

#include "api/search/search_repository.h"

SearchResultsViewModel::SearchResultsViewModel(
    std::shared_ptr<SearchRepository> repository, QString keyword, SearchScope scope)
    : StateHolder(SearchResultsState { keyword.trimmed(), scope })
    , m_repository(std::move(repository))
{
}

bool SearchResultsViewModel::submit(const QString &text)
{
    const QString keyword = text.trimmed();
    if (keyword.isEmpty())
        return false;
    (void)m_repository->addHistory(keyword);
    setState(SearchResultsState { keyword, state().scope });
    return true;
}

void SearchResultsViewModel::setScope(SearchScope scope)
{
    setState(SearchResultsState { state().keyword, scope });
}
