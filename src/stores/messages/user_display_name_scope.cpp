/*
 * Wraps the page widget, passes the container's display-name lookup on as a Qt signal and starts
 * the loading of friend remarks. Identity and sign-in changes go through scheduleLoad, which folds
 * them into one load on a later event loop turn. A return to the foreground refreshes at once.
 * Views find the scope by walking up their parents.
 */
#include "stores/messages/user_display_name_scope.h"

#include "async/fire_and_forget.h"
#include "platform/lifecycle/app_foreground.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/messages/friend_conversation_remark_store.h"

#include <QTimer>
#include <QVBoxLayout>

UserDisplayNameScope::UserDisplayNameScope(QWidget *child, ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_child(child)
{
    setObjectName(QStringLiteral("user-display-name-scope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);

    connect(&AppForeground::instance(), &AppForeground::resumed, this, [this] { load(true); });
    m_container.listen(this, sessionIdentityProvider, [this](const SessionIdentity &) { scheduleLoad(); });
    m_container.listen(this,
        select(sessionStoreProvider, [](const SessionState &state) { return state.isAuthenticated(); }),
        [this](const bool &) { scheduleLoad(); });
    // The member is replaced before the signal, since receivers read names() while handling it.
    m_container.listen(this, userDisplayNamesProvider, [this](const UserDisplayNames &names) {
        m_names = names;
        Q_EMIT namesChanged();
    });
    // Takes the first lookup directly, without a signal.
    m_names = m_container.read(userDisplayNamesProvider);
    scheduleLoad();
}

UserDisplayNameScope::~UserDisplayNameScope() = default;

UserDisplayNameScope *UserDisplayNameScope::of(const QWidget *view)
{
    // The walk begins at the view, so a scope passed in finds itself.
    for (const QWidget *widget = view; widget; widget = widget->parentWidget()) {
        if (auto *scope = qobject_cast<UserDisplayNameScope *>(const_cast<QWidget *>(widget)))
            return scope;
    }
    return nullptr;
}

void UserDisplayNameScope::scheduleLoad()
{
    // Never inside the change that asked for it: the providers settle first.
    if (m_loadScheduled)
        return;
    // An identity and a sign-in change in the same turn ask twice but load once. The flag is
    // cleared before the load so that a change during it can schedule another.
    m_loadScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_loadScheduled = false;
        load(false);
    });
}

void UserDisplayNameScope::load(bool refresh)
{
    // Checked when the load runs, as the session may have ended since it was scheduled.
    if (!m_container.read(sessionStoreProvider).isAuthenticated()
        || m_container.read(sessionTerminationBarrierProvider))
        return;
    const std::shared_ptr<FriendConversationRemarks> remarks
        = m_container.read(friendConversationRemarksProvider.notifier());
    auto loading = refresh ? remarks->refresh() : remarks->ensureLoaded();
    // A failed load keeps what was published; the next session start or return to the foreground tries again.
    fireAndForget(std::move(loading), [](std::exception_ptr) {});
    // Published once the refresh is started, without waiting for its result.
    if (refresh)
        StaleChange::publish(*m_container.read(entityChangeBusProvider), kFriendListKind);
}
