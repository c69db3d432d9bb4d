/*
 * Keeps a screen's local draft in step with the session's group snapshot. A controller change goes
 * through reconcile(), which hands a new revision to the derived class, and then refresh(), which
 * works the view out and tells the page. An account change first drops the draft and the stored
 * revision, then takes the same path and reads the groups again.
 */
#include "viewmodels/bookmark/bookmark_group_draft_view_model.h"

#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/bookmark/bookmark_group_controller.h"
#include "viewmodels/bookmark/bookmark_group_management_view_model.h"
#include "viewmodels/bookmark/editable_bookmark_groups_view_model.h"

#include <QTimer>

template<class View>
BookmarkGroupDraftViewModel<View>::BookmarkGroupDraftViewModel(ProviderContainer &container, QObject *parent)
    // The controller's command protocol decides when a save may be sent again.
    : ScreenStateHolder<View>(View {}, [&container] { return container.read(sessionIdentityProvider); },
        std::chrono::milliseconds(0), {}, parent)
    , m_link(container)
{
}

// Reaches the pure virtual reconcileWith() and workOutView(), so it cannot be called from this
// base's constructor, where the derived overrides are not in place yet.
template<class View> void BookmarkGroupDraftViewModel<View>::start()
{
    QObject::connect(&m_link, &BookmarkScreenLink::controllerChanged, this, [this] {
        reconcile();
        refresh();
    });
    QObject::connect(&m_link, &BookmarkScreenLink::identityChanged, this, [this] {
        resetDraft();
        m_revision.reset();
        reconcile();
        refresh();
        reload();
    });
    reconcile();
    this->setState(workOutView());
    QTimer::singleShot(0, this, &BookmarkGroupDraftViewModel::reload);
}

template<class View> void BookmarkGroupDraftViewModel<View>::showActionError(const QString &)
{
}

template<class View> void BookmarkGroupDraftViewModel<View>::refresh()
{
    this->setState(workOutView());
    notifyChanged();
}

template<class View> void BookmarkGroupDraftViewModel<View>::reconcile()
{
    const std::optional<BookmarkGroupsSnapshot> &snapshot = controller()->state().snapshot;
    // With revision 4 taken, another controller change at 4 leaves the local edits alone, while 5
    // goes to reconcileWith().
    if (!snapshot || m_revision == snapshot->revision)
        return;
    reconcileWith(*snapshot);
    m_revision = snapshot->revision;
}

template<class View> bool BookmarkGroupDraftViewModel<View>::needsLeaveConfirmation() const
{
    return dirty() || controller()->state().pendingCommand.has_value();
}

template<class View> bool BookmarkGroupDraftViewModel<View>::beginLeave()
{
    if (m_leaving)
        return false;
    m_leaving = true;
    return true;
}

template<class View> void BookmarkGroupDraftViewModel<View>::reload()
{
    fireAndForget(controller()->reload());
}

// The member definitions are visible in this .cpp alone, so a screen with another view type needs
// its own line here to link.
template class BookmarkGroupDraftViewModel<BookmarkGroupManagementView>;
template class BookmarkGroupDraftViewModel<EditableBookmarkGroupsView>;
