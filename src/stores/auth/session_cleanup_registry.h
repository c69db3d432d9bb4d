#pragma once

#include "providers/ref.h"

#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <functional>
#include <string>
#include <vector>

// Where every feature that keeps per-account data tells the sign-out what to do with it: the persisted
// caches to clear for the ending account, the account-bound providers to invalidate (in registration order),
// and the one-off steps (server sign-out, push and notification clean-up, chat disconnect). A feature adds its
// entries in defaultSessionCleanups() (main/session_cleanup_catalog.cpp); tests build registries of their own.
//
// What nobody registered holds nothing of the account, so it counts as done: an absent step is confirmed and
// an absent chat connection is disconnected.
class SessionCleanupRegistry final {
public:
    // Removes one account's persisted data; the coordinator waits for every clear of a sweep together.
    using AccountClear = std::function<QCoro::Task<void>(Ref ref, qint64 accountId)>;
    using Step = std::function<QCoro::Task<void>(Ref ref)>;
    using Invalidation = std::function<void(const Ref &ref)>;

    struct NamedClear {
        std::string name;
        AccountClear clear;
    };
    struct NamedInvalidation {
        std::string name;
        Invalidation invalidate;
    };

    void addAccountClear(std::string name, AccountClear clear);
    void addInvalidation(std::string name, Invalidation invalidate);
    // Invalidates a provider, a holder provider or a whole family (a global descriptor, referred to).
    template<class P> void addInvalidated(const P &provider)
    {
        const P *target = &provider;
        addInvalidation(provider.name(), [target](const Ref &ref) { ref.invalidate(*target); });
    }

    void setServerSignOut(Step step) { m_serverSignOut = std::move(step); }
    void setPushCleanup(Step step) { m_pushCleanup = std::move(step); }
    void setNotificationCleanup(Step step) { m_notificationCleanup = std::move(step); }
    void setChatDisconnect(Step step) { m_chatDisconnect = std::move(step); }

    [[nodiscard]] const std::vector<NamedClear> &accountClears() const { return m_accountClears; }
    [[nodiscard]] const std::vector<NamedInvalidation> &invalidations() const { return m_invalidations; }
    [[nodiscard]] const Step &serverSignOut() const { return m_serverSignOut; }
    [[nodiscard]] const Step &pushCleanup() const { return m_pushCleanup; }
    [[nodiscard]] const Step &notificationCleanup() const { return m_notificationCleanup; }
    [[nodiscard]] const Step &chatDisconnect() const { return m_chatDisconnect; }

private:
    std::vector<NamedClear> m_accountClears;
    std::vector<NamedInvalidation> m_invalidations;
    Step m_serverSignOut;
    Step m_pushCleanup;
    Step m_notificationCleanup;
    Step m_chatDisconnect;
};

// The clean-ups of every feature, in the order the sign-out runs them. Defined in main/, the one
// folder that knows every feature; the sign-out only runs the list.
[[nodiscard]] SessionCleanupRegistry defaultSessionCleanups();
