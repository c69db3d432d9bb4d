#pragma once

#include "api/mine/mine_blocked_users_page.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <memory>

class MineAccountRepository;
class PagedStore;
class ProviderContainer;

struct BlockedUsersState final {
    // The last toast to show, told apart from the one before by its serial.
    QString toast;
    quint64 toastSerial = 0;

    friend bool operator==(const BlockedUsersState &, const BlockedUsersState &) = default;
};

// "黑名单管理": the blocked accounts page by page (50 a page, a repeated id kept once) and their removal. A
// removal the server accepted travels as a user change on the change bus, so every list that shows the user
// drops the row; any failure leaves the row where it is and says so.
class BlockedUsersViewModel final : public ScreenStateHolder<BlockedUsersState> {
    Q_OBJECT

public:
    static constexpr int kPageSize = 50;
    static constexpr const char16_t *kUnblockFailed = u"移除黑名单失败，请稍后重试";

    // The container must outlive the holder.
    explicit BlockedUsersViewModel(ProviderContainer &container);
    ~BlockedUsersViewModel() override;

    [[nodiscard]] const std::shared_ptr<PagedStore> &store() const { return m_store; }
    // Loads the first page again, keeping the rows shown meanwhile (after a block was added).
    [[nodiscard]] QCoro::Task<void> reload();
    // Removes the block with a fresh idempotency key; one removal per user at a time.
    [[nodiscard]] QCoro::Task<bool> unblock(MineBlockedUser user);
    [[nodiscard]] bool unblocking(const QString &userId) const { return keyedActionRunning(userId); }

    // "移出后 " + name + " 可以再次与你建立好友关系。"
    [[nodiscard]] static QString unblockMessage(const QString &displayName);

protected:
    void showActionError(const QString &message) override;

private:
    ProviderContainer &m_container;
    std::shared_ptr<MineAccountRepository> m_repository;
    std::shared_ptr<PagedStore> m_store;
};
