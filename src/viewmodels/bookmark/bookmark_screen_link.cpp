/*
 * Keeps the session identity and the group controller read for it in step. A changed identity is
 * stored at once, but the controller is replaced and identityChanged emitted one event-loop turn
 * later, so in between identity() is already new while controller() is still the earlier one.
 */
#include "viewmodels/bookmark/bookmark_screen_link.h"

#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/bookmark/bookmark_group_controller.h"
#include "stores/bookmark/bookmark_group_controller_providers.h"

#include <QTimer>

BookmarkScreenLink::BookmarkScreenLink(ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_identity(container.read(sessionIdentityProvider))
{
    follow();
    m_container.listen(this, sessionIdentityProvider, [this](const SessionIdentity &next) {
        if (next == m_identity)
            return;
        m_identity = next;
        // Not from inside the container's notification: the new controller is read at the next turn.
        QTimer::singleShot(0, this, [this] {
            follow();
            Q_EMIT identityChanged();
        });
    });
}

SessionIdentity BookmarkScreenLink::currentIdentity() const
{
    return m_container.read(sessionIdentityProvider);
}

void BookmarkScreenLink::follow()
{
    // Cut first, so a previous controller that something else still holds can't signal through
    // this link.
    disconnect(m_connection);
    m_controller = m_container.read(bookmarkGroupControllerProvider.notifier());
    m_connection = connect(m_controller.get(), &StateHolderBase::stateChanged, this, &BookmarkScreenLink::controllerChanged);
}
