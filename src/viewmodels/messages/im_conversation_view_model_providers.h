#pragma once

#include "models/im/im_conversation.h"
#include "providers/async_value.h"
#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "stores/messages/conversation_pins.h"
#include "viewmodels/messages/im_conversation_view_model.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class C2cGuardLifecycle;

// The conversation list controller of the current session identity and chat client; lives for the process.
// `read(imConversationsProvider.notifier())` gives the controller, `future(imConversationsProvider)` its first load.
extern const NotifierProvider<ImConversationsController> imConversationsProvider;

// What the chats list reads: the controller's list without newly ended peers and groups, with the local pins
// applied, sorted; loading and failure keep the previous value filtered the same way.
extern const Provider<AsyncValue<QList<ImConversation>>> displayedImConversationsProvider;
// One conversation of the controller's list as the displayed list holds it: none for an ended peer or a group whose
// access ended, else with its local pin, if any.
[[nodiscard]] std::optional<ImConversation> displayedImConversation(const ImConversation &conversation,
    const QSet<QString> &terminatedPeers, const GroupAccessState &access, const QHash<QString, ConversationPin> &pins);

// Waits for the list's first load, then syncs the guards while the session identity is unchanged. A sync failure
// reaches the caller.
using C2cGuardSynchronize = std::function<QCoro::Task<void>()>;
extern const Provider<C2cGuardSynchronize> c2cGuardSynchronizeProvider;

struct FriendRelationshipSyncResult final {
    // In the session the call started in, the friend list was reloaded and a list refresh was started.
    bool refreshed = false;

    friend bool operator==(const FriendRelationshipSyncResult &, const FriendRelationshipSyncResult &) = default;
};

// Brings guards, friends and the list up to date after a relationship may have changed. Never fails.
struct FriendRelationshipSynchronize final {
    std::function<QCoro::Task<FriendRelationshipSyncResult>(bool reconcileLocalTermination)> run;

    [[nodiscard]] QCoro::Task<FriendRelationshipSyncResult> operator()(bool reconcileLocalTermination = false) const
    {
        return run(reconcileLocalTermination);
    }
};
extern const Provider<FriendRelationshipSynchronize> friendRelationshipSynchronizeProvider;

// One guard lifecycle per session identity: once the session is signed in and at the home entry, and again at each
// return to the foreground, it re-filters the list, resyncs the guards (from the first page) and the group
// memberships, reloads the friends and refreshes the list. Kept alive by the app.
extern const Provider<std::shared_ptr<C2cGuardLifecycle>> c2cGuardLifecycleProvider;
