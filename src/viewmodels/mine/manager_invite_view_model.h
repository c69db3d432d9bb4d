#pragma once

#include "api/im/friend_candidate.h"
#include "async/cancel_token.h"
#include "models/common/cursor_page.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class ProviderContainer;

class FriendRepository;
class PagedStore;
struct FriendSummary;

struct ManagerInviteState final {
    QList<FriendCandidate> results;
    std::optional<QString> nextCursor;
    bool searching = false;
    bool loadingMore = false;
    // A search was started for the present text.
    bool searched = false;
    // The whole search or one of its two requests failed.
    bool searchFailed = false;
    bool moreFailed = false;
    QString query;

    friend bool operator==(const ManagerInviteState &, const ManagerInviteState &) = default;
};

// The friend search of the manager invite sheet: the own friends by keyword (paged on a store of its own for each
// search), and for a text of the CoBo ID, user-code or mobile form also an exact lookup on the first page whose hits
// count only as unblocked friends. A user listed again keeps the place of its first row and takes the record of the
// last (see merge). Typing waits 300 ms; every search and page carries a generation, and an answer of an older one,
// or one that comes after the sheet closed or the session changed (isOpen), is dropped. The exact lookup is
// cancelled as soon as it has become pointless.
class ManagerInviteViewModel final : public ScreenStateHolder<ManagerInviteState> {
    Q_OBJECT

public:
    static constexpr int kDebounceMs = 300;

    // isOpen answers whether the sheet still shows for the page and session that opened it.
    ManagerInviteViewModel(std::shared_ptr<FriendRepository> repository, std::function<bool()> isOpen,
        QObject *parent = nullptr);
    // Searches through the friend repository of container.
    ManagerInviteViewModel(ProviderContainer &container, std::function<bool()> isOpen, QObject *parent = nullptr);
    ~ManagerInviteViewModel() override;

    // The field changed: everything resets and a search follows 300 ms after the last edit.
    void changed(const QString &text);
    // Searches the present text at once (the keyboard's search action, the icon, a retry).
    QCoro::Task<void> search();
    // The next page of the keyword list.
    QCoro::Task<void> more();
    // The footer's retry of a failed page.
    QCoro::Task<void> retryMore();
    [[nodiscard]] bool isOpen() const { return m_isOpen && m_isOpen(); }

    // One entry per user id: an id keeps the place of its first occurrence and the record of its last.
    [[nodiscard]] static QList<FriendCandidate> merge(const QList<FriendCandidate> &list);
    // The CoBo ID form, 24 hexadecimal digits, or a mobile number (optionally with +86).
    [[nodiscard]] static bool isExactForm(const QString &query);
    [[nodiscard]] static FriendCandidate candidateOf(const FriendSummary &friendSummary);

protected:
    // The sheet only searches: a failed search or page shows as the list's own failed state.
    void showActionError(const QString &) override { }

private:
    void cancelExact(const QString &reason);
    // Publishes the store's rows and status as the sheet's state, for the query it searched.
    void sync();
    // Publishes the state now and once the page being asked for settled.
    [[nodiscard]] QCoro::Task<void> following(QCoro::Task<void> settling);
    // The first page: the keyword page and, for an exact form, the lookup beside it; either may fail alone.
    [[nodiscard]] static QCoro::Task<CursorPage<FriendCandidate>> firstPage(
        QPointer<ManagerInviteViewModel> self, QString query, quint64 generation, std::shared_ptr<bool> partlyFailed);
    [[nodiscard]] static QCoro::Task<CursorPage<FriendCandidate>> laterPage(
        QPointer<ManagerInviteViewModel> self, QString query, QString cursor, quint64 generation);

    std::shared_ptr<FriendRepository> m_repository;
    std::function<bool()> m_isOpen;
    quint64 m_generation = 0;
    QTimer m_debounce;
    CancelTokenPtr m_exactToken;
    std::unique_ptr<PagedStore> m_store;
    std::shared_ptr<bool> m_partlyFailed;
};
