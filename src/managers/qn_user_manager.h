#pragma once

#include "async/serial_queue.h"
#include "models/user/qn_user.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CurrentUserMembershipStore;
class SharedPreferencesQNUserPersistence;

// The holder of the current user's record, one per provider container (qnUserManagerProvider). Keeps the newest profile fields by
// profile version when answers race, and mirrors the record into the preferences (through its own
// serial chain, in call order) so that a restart shows the user at once. A change counter lets a slow
// restore notice that a bind, update or clear happened while it read.
class QNUserManager final : public QObject {
    Q_OBJECT

public:
    explicit QNUserManager(std::shared_ptr<SharedPreferencesQNUserPersistence> persistence, QObject *parent = nullptr);
    ~QNUserManager() override;

    [[nodiscard]] std::optional<QNUser> currentUser() const;
    [[nodiscard]] std::optional<QString> boundUserId() const { return m_boundUserId; }
    [[nodiscard]] bool canCreateChatGroup() const;
    [[nodiscard]] quint64 changeCounter() const { return m_changeCounter; }

    // Binds the user of a sign-in and stores the record. A preferences failure reaches the caller;
    // the in-memory change stays.
    [[nodiscard]] QCoro::Task<void> cacheLoginUser(QNUser user);
    // Replaces the bound user's record; ignored for another user, and once anything happened without
    // a bound user (an update never binds after a restore or a clear).
    [[nodiscard]] QCoro::Task<void> updateUser(QNUser user);
    // Binds the restored session's user and shows the cached record if it is fresh.
    [[nodiscard]] QCoro::Task<void> restoreUser(std::optional<QString> userId);
    [[nodiscard]] QCoro::Task<void> clearUser(QString userId);

    // The membership store of the current session identity, while its provider lives.
    void attachMembership(CurrentUserMembershipStore *store) { m_membership = store; }
    // Detaches only the store still attached (a newer one stays).
    void detachMembership(const CurrentUserMembershipStore *store);
    [[nodiscard]] CurrentUserMembershipStore *membershipStore() const { return m_membership; }

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] QNUser preserveNewerProfile(QNUser incoming) const;
    [[nodiscard]] QCoro::Task<void> enqueueSave(QNUser user);

    std::shared_ptr<SharedPreferencesQNUserPersistence> m_persistence;
    QHash<QString, QNUser> m_users;
    SerialQueue m_chain;
    std::optional<QString> m_boundUserId;
    quint64 m_changeCounter = 0;
    CurrentUserMembershipStore *m_membership = nullptr;
};
