#pragma once

#include "viewmodels/common/screen_state_holder.h"

#include <QPointer>
#include <QString>

class CurrentUserMembershipStore;
class ProviderContainer;

// What the mine tab's membership card shows.
struct MembershipMineEntriesView final {
    bool visible = false; // the membership module is open for the account
    bool showBenefitEntries = false; // the appearance and theme shortcuts
    bool showPurchaseEntry = false; // the row leads to the membership center as a place to buy
    QString statusText; // the row's second line

    friend bool operator==(const MembershipMineEntriesView &, const MembershipMineEntriesView &) = default;
};

// The membership card of the mine tab: the module switches and a one-line summary of what the membership store
// holds. Reads nothing from the server itself; the mine page refreshes the store. Follows the switches, the store
// and whether a session is signed in for as long as it lives.
class MembershipMineEntriesState final : public ScreenStateHolder<MembershipMineEntriesView> {
    Q_OBJECT

public:
    // The container must outlive the holder.
    explicit MembershipMineEntriesState(ProviderContainer &container, QObject *parent = nullptr);
    ~MembershipMineEntriesState() override;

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
