#pragma once

#include "providers/async_state_holder.h"
#include "providers/notifier_provider.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

class SearchRepository;

struct SearchViewState final {
    QStringList hotKeywords; // in the server's order
    QStringList history; // as stored, newest first
    QString query;

    friend bool operator==(const SearchViewState &, const SearchViewState &) = default;
};

// The search page: the hot keywords and the device's history, and the search being typed. It belongs to the
// device, not to an account, and lives for the process. Each change replaces the data at once, with no loading
// state in between; the history's own failures (the preferences refusing a write) reach the caller.
class SearchViewModel final
    : public ScreenStateHolder<AsyncValue<SearchViewState>, AsyncStateHolder<SearchViewState>> {
    Q_OBJECT

public:
    explicit SearchViewModel(std::shared_ptr<SearchRepository> repository);

    // Fetches the hot keywords, then reads the history; either failing makes the state an error. The last
    // value keeps showing meanwhile.
    QCoro::Task<void> build();
    void updateQuery(const QString &text);
    // Records the trimmed keyword (a blank one does nothing) and answers whether it was recorded.
    bool submit(const QString &keyword);
    void removeHistory(const QString &keyword);
    void clearHistory();

protected:
    // Runs no action: a failed read is the error state, the history's failures reach the caller.
    void showActionError(const QString &message) override;

private:
    void change(const std::function<void(SearchViewState &)> &edit);

    std::shared_ptr<SearchRepository> m_repository;
};

extern const NotifierProvider<SearchViewModel> searchViewModelProvider;
