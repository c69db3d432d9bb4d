#pragma once

#include "models/chat/chat_group_detail.h"
#include "models/im/im_connection_state.h"
#include "platform/session/session_identity.h"
#include "stores/groups/group_access_state.h"
#include "utils/instant.h"
#include "viewmodels/messages/conversation_page_args.h"
#include "viewmodels/messages/conversation_page_session_scope.h"
#include "viewmodels/messages/conversation_route_actions.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class Clock;
class ImChatClient;
class ImConnectionController;
class ProviderContainer;

// The group record a load verified; none on one-to-one pages and for a freshly created group.
struct ConversationGroupContext final {
    std::optional<ChatGroupDetail> detail;
};

// What every holder of one conversation screen shares: the route's inputs, the clock, whether the screen is
// attached and on top, and the session scope that each asynchronous step of the screen checks again after every
// wait. It holds no screen state of its own beyond those facts; the toasts and menu dismissals that any holder may
// ask for go out through its signals.
class ConversationPageContext final : public QObject {
    Q_OBJECT

public:
    // The container and the clock must outlive the context.
    ConversationPageContext(ProviderContainer &container, ConversationPageArgs args, Clock &clock);
    ~ConversationPageContext() override;

    [[nodiscard]] ProviderContainer &container() const { return m_container; }
    [[nodiscard]] const ConversationPageArgs &args() const { return m_args; }
    [[nodiscard]] const ImConversationKey &conversation() const { return m_args.conversation; }
    [[nodiscard]] bool isGroup() const { return m_args.isGroup(); }
    [[nodiscard]] Clock &clock() const { return m_clock; }
    [[nodiscard]] Instant now() const;

    // Lifecycle facts, set by the screen holder.
    // Fixes the page identity to the session identity of now and marks the screen attached.
    void attach();
    void detach();
    [[nodiscard]] bool isAttached() const { return m_attached; }
    [[nodiscard]] const SessionIdentity &pageIdentity() const { return m_pageIdentity; }
    // The application's session identity now.
    [[nodiscard]] SessionIdentity sessionIdentity() const;
    void setRouteCurrent(bool current) { m_routeCurrent = current; }
    [[nodiscard]] bool isRouteCurrent() const { return m_routeCurrent; }
    void setAppResumed(bool resumed) { m_appResumed = resumed; }
    // Resumed until the first lifecycle change says otherwise.
    [[nodiscard]] bool appResumed() const { return m_appResumed.value_or(true); }

    // Session scope: none while detached, once the session identity differs from the page identity, or signed out.
    [[nodiscard]] std::optional<ConversationPageSessionScope> currentSessionScope() const;
    [[nodiscard]] std::optional<qint64> currentSessionGeneration() const;
    [[nodiscard]] bool isCurrentSessionScope(const ConversationPageSessionScope &scope) const;
    // Each throws an ImClientException of kind unknown with the screen's text.
    void requireCurrentSessionGeneration(qint64 generation) const;
    void requireCurrentSessionScope(const ConversationPageSessionScope &scope, bool requireActiveC2c = true) const;
    // In this order: the group's access ended, the C2C guard not synchronised for this page, the C2C chat ended.
    void requireActiveC2c() const;

    // Access to the conversation.
    // Set by the first load and by each guard synchronisation of this page.
    void setC2cGuardSynced(bool synced) { m_c2cGuardSynced = synced; }
    [[nodiscard]] bool c2cGuardSynced() const { return m_c2cGuardSynced; }
    [[nodiscard]] bool guardSyncReady() const;
    [[nodiscard]] bool isC2cTerminated() const;
    // Terminated, or not yet known to be open (the guard is not synchronised).
    [[nodiscard]] bool isC2cBlocked() const;
    [[nodiscard]] GroupAccessEndRef groupAccessEnd() const;
    // The C2C chat ended or the group's access ended.
    [[nodiscard]] bool conversationClosed() const;
    [[nodiscard]] bool usesReadCache() const;
    // The signed-in user id as a number; none when absent or not a number.
    [[nodiscard]] std::optional<qint64> currentUserId() const;

    [[nodiscard]] std::shared_ptr<ImChatClient> chatClient() const;
    [[nodiscard]] std::shared_ptr<ImConnectionController> connection() const;
    // Waits until the chat service is connected (logging in when needed); fails as the connection does.
    [[nodiscard]] QCoro::Task<void> ensureConnected() const;

    // Where the screen's navigation goes (the page hands in its router's); nothing opens until set.
    void setRouteActions(ConversationRouteActions actions);
    [[nodiscard]] ConversationRouteActions routeActions() const;

    void toast(const QString &text);
    void dismissMessageMenu();

Q_SIGNALS:
    void toastRequested(const QString &text);
    // A floating message menu should close.
    void messageMenuDismissRequested();

private:
    ProviderContainer &m_container;
    const ConversationPageArgs m_args;
    Clock &m_clock;
    SessionIdentity m_pageIdentity;
    ConversationRouteActions m_routeActions;
    std::optional<bool> m_appResumed; // none until the first lifecycle change
    bool m_routeCurrent = false;
    bool m_attached = false;
    bool m_c2cGuardSynced = false;
};
