#pragma once

#include "viewmodels/common/screen_state_holder.h"

#include <QPointer>
#include <QString>

class CurrentUserMembershipStore;
class ProviderContainer;

// What the mine tab's membership card shows.
struct MembershipMineEntriesState final {
    bool visible = false; // the membership module is open for the account
    bool showBenefitEntries = false; // the appearance and theme shortcuts
    bool showPurchaseEntry = false; // the row leads to the membership center as a place to buy
    QString statusText; // the row's second line

    friend bool operator==(const MembershipMineEntriesState &, const MembershipMineEntriesState &) = default;
};

// The membership card of the mine tab: the module switches and a one-line summary of what the membership store
// holds. Reads nothing from the server itself; the mine page refreshes the store. Follows the switches, the store
// and whether a session is signed in for as long as it lives.
class MembershipMineEntriesViewModel final : public ScreenStateHolder<MembershipMineEntriesState> {
    Q_OBJECT

public:
    // The container must outlive the holder.
    explicit MembershipMineEntriesViewModel(ProviderContainer &container, QObject *parent = nullptr);
    ~MembershipMineEntriesViewModel() override;

    [[nodiscard]] static QString statusText(bool signedIn, CurrentUserMembershipStore &store);

protected:
    // Runs no action.
    void showActionError(const QString &message) override;

private:
    void update();

    ProviderContainer &m_container;
    QPointer<CurrentUserMembershipStore> m_store; // the store whose read starts are followed
    QMetaObject::Connection m_readStarts;
};
