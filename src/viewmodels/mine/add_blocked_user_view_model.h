#pragma once

#include "api/im/friend_candidate.h"
#include "async/cancel_token.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class FriendRepository;
class MineAccountRepository;
class ProviderContainer;

struct AddBlockedUserState final {
    // None before the first search.
    std::optional<QList<FriendCandidate>> results;
    QString inputError;
    bool searching = false;
    QSet<qint64> pending;
    QString toast;
    quint64 toastSerial = 0;

    friend bool operator==(const AddBlockedUserState &, const AddBlockedUserState &) = default;
};

// "添加黑名单": finds one account by its full CoBo number or phone number and blocks it. A new search cancels the
// one running and a new block the block running, silently; every block sends a fresh idempotency key.
class AddBlockedUserViewModel final : public ScreenStateHolder<AddBlockedUserState> {
    Q_OBJECT

public:
    static constexpr int kMaxKeywordLength = 64;
    static constexpr const char16_t *kEmptyKeyword = u"请输入CoBo号或手机号";
    static constexpr const char16_t *kLongKeyword = u"搜索内容最多64字";
    static constexpr const char16_t *kSearchFailed = u"搜索失败，请稍后重试";
    static constexpr const char16_t *kBlockFailed = u"加入黑名单失败，请稍后重试";

    // The container must outlive the holder.
    explicit AddBlockedUserViewModel(ProviderContainer &container);
    ~AddBlockedUserViewModel() override;

    void clearInputError();
    [[nodiscard]] QCoro::Task<void> search(QString keyword);
    // True once the server blocked the candidate; the friend lists and requests are read again.
    [[nodiscard]] QCoro::Task<bool> block(FriendCandidate candidate);

protected:
    void showActionError(const QString &message) override;

private:
    void toast(const QString &message);

    ProviderContainer &m_container;
    std::shared_ptr<FriendRepository> m_friends;
    std::shared_ptr<MineAccountRepository> m_account;
    CancelTokenPtr m_searchToken;
    CancelTokenPtr m_blockToken;
    quint64 m_searchGeneration = 0;
};
