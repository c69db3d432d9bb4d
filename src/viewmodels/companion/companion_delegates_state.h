#pragma once

#include "api/companion/companion_delegate_grant.h"
#include "api/companion/companion_page.h"
#include "providers/async_value.h"
#include "providers/provider_subscription.h"
#include "providers/state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>

class ProviderContainer;

struct CompanionDelegatesView final {
    AsyncValue<CompanionPage<CompanionDelegateGrant>> grants;
    bool commandRunning = false;
    // The last command's failure, for the banner; null when none.
    std::exception_ptr commandError;

    friend bool operator==(const CompanionDelegatesView &a, const CompanionDelegatesView &b)
    {
        return a.grants == b.grants && a.commandRunning == b.commandRunning && a.commandError == b.commandError;
    }
};

// The invited person's on-site contact grants: the list, and a decision on a pending one through the companion
// command runner (key "delegate-" and the grant id), after which the list is read again whatever the outcome.
class CompanionDelegatesState final : public StateHolder<CompanionDelegatesView> {
    Q_OBJECT

public:
    // The container must outlive the holder.
    explicit CompanionDelegatesState(ProviderContainer &container, QObject *parent = nullptr);
    ~CompanionDelegatesState() override;

    void refresh();
    // decision: "accept" or "reject".
    QCoro::Task<void> decide(CompanionDelegateGrant grant, QString decision);
    void dismissError();

private:
    void recompute();

    ProviderContainer &m_container;
    ProviderSubscription m_grants;
    ProviderSubscription m_commands;
};
