#pragma once

#include "api/search/search_scope.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <memory>

class ProviderContainer;
class SearchRepository;

struct SearchResultsState final {
    QString keyword; // trimmed
    SearchScope scope = SearchScope::All; // the visible tab

    friend bool operator==(const SearchResultsState &, const SearchResultsState &) = default;
};

// The results page: the keyword its tabs show and the visible tab. A new search on the page records the keyword
// in the device's history (the search page reads it again when it next loads) and keeps the visible tab.
class SearchResultsViewModel final : public ScreenStateHolder<SearchResultsState> {
    Q_OBJECT

public:
    SearchResultsViewModel(std::shared_ptr<SearchRepository> repository, QString keyword, SearchScope scope);
    // The route's holder: the device's search repository of the container.
    static std::unique_ptr<SearchResultsViewModel> create(ProviderContainer &container, QString keyword, SearchScope scope);

    // False for a blank text, which changes nothing. The history's failures reach the caller.
    bool submit(const QString &text);
    void setScope(SearchScope scope);

protected:
    // Runs no action: the history's failures reach the caller.
    void showActionError(const QString &message) override;

private:
    std::shared_ptr<SearchRepository> m_repository;
};
