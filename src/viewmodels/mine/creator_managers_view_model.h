#pragma once

#include "async/single_flight.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/mine/creator_managers_state.h"

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>
#include <optional>

class CreatorManagerRepository;
class PagedStore;
class ProviderContainer;
struct FriendCandidate;

// "设置管理员" and "社区管理": the creator's own managers and the user's invitations and managed creators, loaded
// one after the other (the own list not at all in the managed-only view; a 40303 on it hides that section), and
// every change sent with the version shown and one idempotency key per intent, kept while the intent is retried
// and dropped by any success or session change. Each tab's rows sit on the list spine.
class CreatorManagersViewModel final : public ScreenStateHolder<CreatorManagersState> {
    Q_OBJECT

public:
    static constexpr const char16_t *kUnconfirmed = u"操作结果未确认，请刷新后重试";

    // The container must outlive the holder. managedOnly shows the two tabs of the user's side ("管理中" and
    // "待接受") instead of the full view. The busy flag refuses overlapping actions; interval would refuse the
    // next action for a while after one started as well, which this screen does not (an action after a
    // confirmation is never a double tap).
    CreatorManagersViewModel(ProviderContainer &container, bool managedOnly,
        std::chrono::milliseconds interval = std::chrono::milliseconds(0));
    ~CreatorManagersViewModel() override;

    [[nodiscard]] bool managedOnly() const { return m_managedOnly; }
    // The full view's one list, or the managed-only view's tab 0 ("管理中") and 1 ("待接受").
    [[nodiscard]] const std::shared_ptr<PagedStore> &store(int tab = 0) const;
    [[nodiscard]] int tabCount() const { return int(m_stores.size()); }

    // Loads both lists again (pull to refresh, the error view's retry); never fails.
    [[nodiscard]] QCoro::Task<void> reload();

    // The actions; each refused while another runs. Confirmations are the page's business.
    [[nodiscard]] QCoro::Task<bool> invite(FriendCandidate candidate);
    [[nodiscard]] QCoro::Task<bool> decide(CreatorManagerDelegation delegation, QString decision);
    [[nodiscard]] QCoro::Task<bool> revoke(CreatorManagerDelegation delegation);
    [[nodiscard]] QCoro::Task<bool> exit(CreatorManagerDelegation delegation);

    // The idempotency key of an intent: made the first time the text is asked for, the same afterwards.
    [[nodiscard]] QString keyFor(const QString &intent);
    [[nodiscard]] static QString inviteIntent(qint64 managerUserId);
    [[nodiscard]] static QString decideIntent(const CreatorManagerDelegation &delegation, const QString &decision);
    [[nodiscard]] static QString revokeIntent(const CreatorManagerDelegation &delegation);
    [[nodiscard]] static QString exitIntent(const CreatorManagerDelegation &delegation);

    // The rows of one tab from the dashboards.
    [[nodiscard]] static QList<CreatorManagerRow> rowsOf(const std::optional<CreatorManagerDashboard> &owned,
        const CreatorManagerDashboard &incoming, bool managedOnly, int tab, bool busy);

protected:
    void showActionError(const QString &message) override;

public:
    // One load's answers: the own list is absent in the managed-only view and when the account may keep none.
    struct Loaded {
        std::optional<CreatorManagerDashboard> owned;
        CreatorManagerDashboard incoming;
    };

private:
    [[nodiscard]] QCoro::Task<Loaded> loadShared();
    [[nodiscard]] QCoro::Task<Loaded> runLoad();
    [[nodiscard]] QCoro::Task<bool> act(std::function<QCoro::Task<void>()> operation);
    void onSessionChanged();

    ProviderContainer &m_container;
    const bool m_managedOnly;
    std::shared_ptr<CreatorManagerRepository> m_repository;
    std::vector<std::shared_ptr<PagedStore>> m_stores;
    QHash<QString, QString> m_intentKeys;
    // Made anew for every session identity, so a load of the former account is never joined.
    std::unique_ptr<SingleFlight<Loaded>> m_load = std::make_unique<SingleFlight<Loaded>>();
    quint64 m_loadSerial = 0;
};
