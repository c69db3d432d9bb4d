/*
 * Holds user records by id and the id of the bound account; the current user is the record under
 * that id. Sign-in, update and clear change the memory first, emit changed(), and then queue the
 * write on m_chain, so views never wait for storage. Each accepted change also raises
 * m_changeCounter, by which restoreUser notices that its stored record has been overtaken.
 */
#include "managers/qn_user_manager.h"

#include "managers/shared_preferences_qn_user_persistence.h"
#include "utils/text.h"

#include <QPointer>

#include <utility>

QNUserManager::QNUserManager(std::shared_ptr<SharedPreferencesQNUserPersistence> persistence, QObject *parent)
    : QObject(parent)
    , m_persistence(std::move(persistence))
{
}

QNUserManager::~QNUserManager() = default;

std::optional<QNUser> QNUserManager::currentUser() const
{
    if (!m_boundUserId)
        return std::nullopt;
    // A bound id may have no record, for instance while restoreUser is still loading it.
    const auto it = m_users.constFind(*m_boundUserId);
    return it == m_users.cend() ? std::nullopt : std::optional<QNUser>(*it);
}

bool QNUserManager::canCreateChatGroup() const
{
    const auto user = currentUser();
    return user && user->canCreateChatGroup();
}

void QNUserManager::detachMembership(const CurrentUserMembershipStore *store)
{
    // A store that has already been replaced cannot detach its successor.
    if (m_membership == store)
        m_membership = nullptr;
}

QNUser QNUserManager::preserveNewerProfile(QNUser incoming) const
{
    const auto held = m_users.constFind(incoming.id);
    // With version 7 held and 5 incoming, the nickname, avatar and version 7 stay and the other
    // fields come from the incoming record. Equal versions take the incoming profile.
    if (held != m_users.cend() && held->profileVersion > incoming.profileVersion) {
        incoming.nickname = held->nickname;
        incoming.avatarAssetId = held->avatarAssetId;
        incoming.avatarUrl = held->avatarUrl;
        incoming.profileVersion = held->profileVersion;
    }
    return incoming;
}

QCoro::Task<void> QNUserManager::enqueueSave(QNUser user)
{
    // Captures the persistence and the record by value, so the queued write does not need the
    // manager.
    return m_chain.enqueue<void>([persistence = m_persistence, user]() { return persistence->save(user); });
}

QCoro::Task<void> QNUserManager::cacheLoginUser(QNUser user)
{
    QNUser merged = preserveNewerProfile(std::move(user));
    ++m_changeCounter;
    m_boundUserId = merged.id;
    m_users.insert(merged.id, merged);
    Q_EMIT changed();
    // Named: GCC 12 destroys temporaries inside a co_await expression twice.
    QCoro::Task<void> saving = enqueueSave(std::move(merged));
    co_await std::move(saving);
}

QCoro::Task<void> QNUserManager::updateUser(QNUser user)
{
    if (m_boundUserId && user.id != *m_boundUserId)
        co_return;
    // Only an untouched manager lets an update bind a user. After a clear, or a restore without an
    // id, a late answer must not sign the account back in.
    if (!m_boundUserId && m_changeCounter > 0)
        co_return;
    QNUser merged = preserveNewerProfile(std::move(user));
    ++m_changeCounter;
    m_users.insert(merged.id, merged);
    if (!m_boundUserId)
        m_boundUserId = merged.id;
    Q_EMIT changed();
    // Named: GCC 12 destroys temporaries inside a co_await expression twice.
    QCoro::Task<void> saving = enqueueSave(std::move(merged));
    co_await std::move(saving);
}

QCoro::Task<void> QNUserManager::restoreUser(std::optional<QString> userId)
{
    const QString trimmed = userId ? Text::trim(*userId) : QString();
    // If this restore takes 1 and a sign-in during the load makes it 2, the loaded record is
    // dropped.
    const quint64 expected = ++m_changeCounter;
    if (trimmed.isEmpty()) {
        m_boundUserId.reset();
        Q_EMIT changed();
        co_return;
    }
    // Bound before the load, so updates for this user are accepted meanwhile.
    m_boundUserId = trimmed;
    Q_EMIT changed();
    // The manager may be destroyed during the load; after it, members are reached only through
    // this pointer.
    const QPointer<QNUserManager> self(this);
    const auto persistence = m_persistence;
    QCoro::Task<std::optional<QNUser>> loading = persistence->load(trimmed);
    const std::optional<QNUser> loaded = co_await std::move(loading);
    // A sign-in, update or clear that happened meanwhile wins over what was stored.
    if (!self || self->m_changeCounter != expected || self->m_boundUserId != trimmed)
        co_return;
    if (loaded)
        self->m_users.insert(trimmed, self->preserveNewerProfile(*loaded));
    else
        self->m_users.remove(trimmed);
    Q_EMIT self->changed();
}

QCoro::Task<void> QNUserManager::clearUser(QString userId)
{
    const QString trimmed = Text::trim(userId);
    if (trimmed.isEmpty())
        co_return;
    // Makes a restore still loading drop its result, so it cannot put the removed record back.
    ++m_changeCounter;
    m_users.remove(trimmed);
    if (m_boundUserId == trimmed)
        m_boundUserId.reset();
    Q_EMIT changed();
    QCoro::Task<void> removing
        = m_chain.enqueue<void>([persistence = m_persistence, trimmed]() { return persistence->remove(trimmed); });
    co_await std::move(removing);
}
