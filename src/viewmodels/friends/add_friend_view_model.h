#pragma once

#include "api/im/friend_candidate.h"
#include "async/cancel_token.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class PagedStore;
class ProviderContainer;

struct AddFriendState final {
    // The search in force; none while the recommendations show.
    std::optional<QString> keyword;
    // Under the search field; empty when there is no error.
    QString fieldError;
    // Candidates whose relationship action runs: their button reads "处理中".
    QSet<qint64> busy;
    // The state a change made on this page gave a candidate, in place of the candidate's own.
    QHash<qint64, QString> overrides;
    QString toast;
    quint64 toastSerial = 0;

    friend bool operator==(const AddFriendState &, const AddFriendState &) = default;
};

// What a candidate's relationship button shows.
struct FriendCandidateButton final {
    QString label;
    bool enabled = false;

    friend bool operator==(const FriendCandidateButton &, const FriendCandidateButton &) = default;
};

// "添加好友": a search by CoBo ID or phone number, the recommended people while no search is in force, and the
// relationship action of every candidate shown (ask to add, accept a request received). Both lists are paged stores
// of this account; a new keyword makes a new search store, the same keyword keeps the one it has.
class AddFriendViewModel final : public ScreenStateHolder<AddFriendState> {
    Q_OBJECT

public:
    static constexpr int kMaxKeywordLength = 64;
    static inline const QString kEmptyKeyword = QStringLiteral("请输入 CoBo 号或手机号");
    static inline const QString kLongKeyword = QStringLiteral("搜索内容最多 64 字");
    static inline const QString kSectionFailed = QStringLiteral("加载失败，请稍后重试");
    static inline const QString kRequestSent = QStringLiteral("好友申请已发送");
    static inline const QString kRequestFailed = QStringLiteral("好友申请发送失败，请稍后重试");
    static inline const QString kAccepted = QStringLiteral("已添加为好友");
    static inline const QString kAcceptFailed = QStringLiteral("操作失败，请稍后重试");
    static inline const QString kDefaultRequestMessage = QStringLiteral("你好，我想添加你为好友");

    // Shows the request dialog for a candidate: the message to send, or none when the user cancelled.
    using RequestMessageAsker = std::function<QCoro::Task<std::optional<QString>>(FriendCandidate candidate)>;

    // The route's keyword, when not blank after trimming, is the search in force at once (no length check). The
    // container must outlive the holder.
    AddFriendViewModel(ProviderContainer &container, std::optional<QString> routeKeyword = std::nullopt);
    ~AddFriendViewModel() override;

    [[nodiscard]] const std::shared_ptr<PagedStore> &recommendations() const { return m_recommendations; }
    // The store of the search in force; null while there is none.
    [[nodiscard]] const std::shared_ptr<PagedStore> &searchResults() const { return m_search; }

    // The search button or the keyboard action: true when the trimmed text (1 to 64 UTF-16 units) became the
    // search in force; otherwise the field shows why and the search in force stays.
    bool search(const QString &text);
    // The clear button: no search, no error, the recommendations again.
    void clearSearch();
    // Every edit of the field.
    void clearFieldError();
    // Pull-to-refresh: reloads the recommendations and the search in force; completes at once.
    void refresh();
    // "重新加载" of the section shown.
    void reloadSection();

    // The candidate's state on this page: the override of a change made here, else its own.
    [[nodiscard]] QString relationshipOf(const FriendCandidate &candidate) const;
    [[nodiscard]] FriendCandidateButton buttonOf(const FriendCandidate &candidate) const;
    // The button of a shown state ("incoming_view" included) with the candidate busy or not.
    [[nodiscard]] static FriendCandidateButton buttonFor(const QString &shownState, bool busy);
    // A section's failure text: the ApiException's message, else kSectionFailed.
    [[nodiscard]] static QString sectionErrorText(std::exception_ptr error);

    // A tap on the candidate's button. "none" asks for a message and sends the request; "incoming_pending" with a
    // request id accepts it. A tap while the candidate is busy, or in any other state, does nothing.
    QCoro::Task<void> pressCandidate(FriendCandidate candidate, RequestMessageAsker ask);

Q_SIGNALS:
    // The search store was replaced (a new keyword) or dropped (cleared).
    void searchStoreChanged();

protected:
    void showActionError(const QString &message) override;

private:
    void useKeyword(const QString &keyword);
    void setBusy(qint64 id, bool busy);
    void changeState(qint64 id, const QString &state);
    QCoro::Task<void> sendRequest(FriendCandidate candidate, RequestMessageAsker ask);
    QCoro::Task<void> accept(FriendCandidate candidate);

    ProviderContainer &m_container;
    std::shared_ptr<PagedStore> m_recommendations;
    std::shared_ptr<PagedStore> m_search;
    // Ends the writes of this page when it goes.
    CancelTokenPtr m_writes = CancelToken::create();
};
