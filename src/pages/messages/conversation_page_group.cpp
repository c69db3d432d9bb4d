/*
 * Routes events from the timeline and the group context to the router, the dialogs and the state's
 * holders. The route actions go into the context before the dialogs are built, and all three share
 * one guarded router pointer, so each is a no-op once the router is gone. A change in the group
 * read state hands the timeline a new input directly, without a render of the whole page.
 */
#include "pages/messages/conversation_page.h"

#include "async/fire_and_forget.h"
#include "components/messages/message_timeline_view.h"
#include "pages/messages/conversation_group_dialogs.h"
#include "routes/app_router.h"
#include "viewmodels/messages/conversation_page_context.h"
#include "viewmodels/messages/conversation_page_state.h"
#include "viewmodels/messages/conversation_receipts_holder.h"
#include "viewmodels/messages/conversation_route_actions.h"
#include "viewmodels/messages/conversation_sender_profiles_holder.h"
#include "viewmodels/messages/group_read_state.h"

void ConversationPage::connectGroupContext()
{
    // Navigation out of the group context goes through this page's router; without one nothing is opened.
    const QPointer<AppRouter> router = m_router;
    ConversationRouteActions actions;
    actions.push = [router](QString location) -> QCoro::Task<QVariant> {
        if (!router)
            co_return QVariant();
        auto pushing = router->push(std::move(location), {});
        co_return co_await std::move(pushing);
    };
    // False covers both a router that is gone and a router that had nothing to pop, so a caller
    // learns only that no page was closed.
    actions.pop = [router] { return router && router->pop(); };
    actions.go = [router](QString location) {
        if (router)
            router->go(location);
    };
    m_state->context().setRouteActions(std::move(actions));

    new ConversationGroupDialogs(m_state.get(), this);
    connect(m_timeline, &MessageTimelineView::senderOpened, this,
        [this](const ImMessage &message) { fireAndForget(m_state->profiles().openMessageProfile(message)); });
    connect(m_timeline, &MessageTimelineView::readMembersRequested, this,
        [this](const ImMessage &message) { m_state->receipts().showGroupReadMembers(message); });
    // Read counts arrive beside the state's own changes.
    connect(&m_state->receipts().groupReadState(), &StateHolderBase::stateChanged, this,
        [this] { m_timeline->setInput(timelineInput()); });
}
