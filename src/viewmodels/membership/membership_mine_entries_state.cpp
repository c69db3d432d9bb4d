/*
 * Builds the membership card's view from provider values. Five providers and the store's
 * read-start signal all lead to update(), which computes the whole view anew and passes it to
 * setState. The card's text comes from statusText(), which depends only on its arguments.
 */
#include "viewmodels/membership/membership_mine_entries_state.h"

#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/membership/membership_capabilities_providers.h"
#include "stores/membership/membership_store_providers.h"

MembershipMineEntriesState::MembershipMineEntriesState(ProviderContainer &container, QObject *parent)
    : ScreenStateHolder(
        MembershipMineEntriesView {}, [&container] { return container.read(sessionIdentityProvider); },
        std::chrono::milliseconds(0), {}, parent)
    , m_container(container)
{
    // One callback serves all five providers, since update() reads every value again and needs
    // neither the old nor the new one.
    const auto changed = [this](const auto &, const auto &) { update(); };
    container.listen(this, membershipModuleEnabledProvider, changed);
    container.listen(this, membershipBenefitsEntryEnabledProvider, changed);
    container.listen(this, membershipPurchaseEntryEnabledProvider, changed);
    container.listen(this, currentUserMembershipStoreProvider, changed);
    container.listen(this, sessionStoreProvider, changed);
    update();
}

MembershipMineEntriesState::~MembershipMineEntriesState()
{
    // The handle is empty if no store was ever followed, and the disconnect then does nothing.
    QObject::disconnect(m_readStarts);
}

void MembershipMineEntriesState::showActionError(const QString &) { }

QString MembershipMineEntriesState::statusText(bool signedIn, CurrentUserMembershipStore &store)
{
    if (!signedIn)
        return QStringLiteral("登录后查看会员");
    MembershipRefreshTask<MembershipStatus> &task = store.membership();
    // A running read wins over a value already held, so a refresh shows as syncing even for a
    // known member.
    if (task.reading())
        return QStringLiteral("会员状态同步中…");
    const std::shared_ptr<const MembershipStatus> status = task.value();
    // A held status counts only while current, fresh and free of error; otherwise the text falls
    // to the last line. With activeNow true the future intervals are not looked at; with activeNow
    // false and one future interval the text is "会员待生效".
    if (store.isCurrent() && task.fresh() && !task.error() && status) {
        if (status->activeNow)
            return QStringLiteral("会员已开通");
        if (!status->futureIntervals.isEmpty())
            return QStringLiteral("会员待生效");
        return QStringLiteral("当前无有效会员");
    }
    return QStringLiteral("会员状态待同步");
}

void MembershipMineEntriesState::update()
{
    MembershipMineEntriesView next;
    next.visible = m_container.read(membershipModuleEnabledProvider);
    // While the module is off the store is not read, and the remaining fields keep their defaults.
    if (next.visible) {
        next.showBenefitEntries = m_container.read(membershipBenefitsEntryEnabledProvider);
        next.showPurchaseEntry = m_container.read(membershipPurchaseEntryEnabledProvider);
        const bool signedIn = m_container.read(sessionStoreProvider).isAuthenticated();
        const std::shared_ptr<CurrentUserMembershipStore> store
            = m_container.read(currentUserMembershipStoreProvider.notifier());
        // The QPointer turns null when the followed store is destroyed, so a new store at the same
        // address still counts as different. Without this check each update would add another
        // connection to the same store.
        if (store.get() != m_store.data()) {
            // A new session's store: follow its reads from their start.
            QObject::disconnect(m_readStarts);
            m_store = store.get();
            m_readStarts = connect(
                m_store, &CurrentUserMembershipStore::statusReadStarted, this, &MembershipMineEntriesState::update);
        }
        next.statusText = statusText(signedIn, *store);
    }
    setState(std::move(next));
}
