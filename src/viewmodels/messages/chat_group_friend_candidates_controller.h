#pragma once

#include "api/im/friend_summary.h"
#include "providers/notifier_provider.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class FriendRepository;
class PagedStore;

// The friends a group invitation or a new group can pick from, as far as they are loaded.
struct ChatGroupFriendCandidatesState final {
    QList<FriendSummary> items; // server order, one per user id
    QString keyword; // trimmed; "" means none
    std::optional<QString> nextCursor; // none at the end, or when it was requested already
    bool hasMore = false;
    bool isLoading = true; // the first page
    bool isLoadingMore = false;
    std::optional<QString> errorMessage;

    friend bool operator==(const ChatGroupFriendCandidatesState &, const ChatGroupFriendCandidatesState &) = default;
};

// Pages of the signed-in user's friends, 50 at a time, with an optional server-side keyword, in a paged store per
// keyword: a friend met again keeps the earlier place with the later data, and a cursor asked for before ends the
// list. Failures become the state's message and never reach the caller; an answer of an older load, or after
// disposal, is dropped.
class ChatGroupFriendCandidatesController final : public ScreenStateHolder<ChatGroupFriendCandidatesState> {
    Q_OBJECT

public:
    static inline const QString kLoadFailedText = QStringLiteral("好友列表暂时加载失败");
    static inline const QString kMoreFailedText = QStringLiteral("更多好友加载失败，请重试");

    explicit ChatGroupFriendCandidatesController(std::shared_ptr<FriendRepository> repository);
    ~ChatGroupFriendCandidatesController() override;

    // Nothing when the trimmed keyword is the present one and no first page is loading.
    [[nodiscard]] QCoro::Task<void> search(QString keyword);
    [[nodiscard]] QCoro::Task<void> refresh();
    [[nodiscard]] QCoro::Task<void> loadMore();

protected:
    // The store's failures become the state's message; nothing else shows.
    void showActionError(const QString &) override {}

private:
    QCoro::Task<void> loadFirst(QString keyword);
    // Waits for the store's step through a screen action, then shows the store, unless a newer load replaced it.
    QCoro::Task<void> settle(std::function<QCoro::Task<void>(PagedStore &store)> step);
    // The state as the store shows it.
    void publish();

    std::shared_ptr<FriendRepository> m_repository;
    std::unique_ptr<PagedStore> m_store;
    QString m_keyword;
};

// One list for every screen open at once; disposed when none watches it.
extern const NotifierProvider<ChatGroupFriendCandidatesController> chatGroupFriendCandidatesProvider;
